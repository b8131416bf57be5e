; expect: sat
; options: model_generation=true theory.interface_eq_policy=1 dpll.branching_initial_phase=1 theory.la.enabled=false
; The last clause names j = 0 and d = e, which the eager interface equalities
; make non-decision atoms. Asserted after a first check of the two clauses
; above it, the clause kept them so and the second check answered with both
; unassigned ("invalid model"); this single check has the answer and the
; model, the incremental order is replayed by the array end-to-end tests.
(set-logic QF_ALIA)
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun d () Int)
(declare-fun a () (Array Int Int))
(declare-fun k () Int)
(declare-fun e () Int)
(declare-fun cc () (Array Int (Array Int Int)))
(assert (or (not (= (select (store (store c i d) j 1) i) 0)) (= i j)))
(assert (or (= (select (store c k 1) 1) (select (store a j 0) k)) (not (= a (store (select cc i) i e))) (not (= k 1))))
(assert (or (= j 0) (= d e) (not (= (store (store a j 1) 1 0) (store (store c 0 e) 1 e)))))
(check-sat)
