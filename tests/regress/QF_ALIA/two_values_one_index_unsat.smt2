; expect: unsat
; a[i] = 5 and a[j] = 6 need i != j.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (select a i) 5))
(assert (= (select a j) 6))
(assert (= i j))
(check-sat)
