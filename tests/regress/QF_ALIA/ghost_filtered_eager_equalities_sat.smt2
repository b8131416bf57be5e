; expect: sat
; options: model_generation=true random_seed=2 theory.arr.mode=1 theory.arr.lazy_lemmas=false dpll.ghost_filtering=true theory.interface_eq_policy=1 dpll.branching_initial_phase=1
; With ghost filtering, eager interface equalities (left to propagation) were
; filtered from the theories like lemma atoms, and the second of two checks of
; these assertions (the first three, then all) answered with arrays missing
; cells the search relied on ("invalid model"). This single check has the
; answer and the model; the incremental order is replayed by the nested
; random script test of the same seed.
(set-logic QF_ALIA)
(declare-fun k () Int)
(declare-fun cc () (Array Int (Array Int Int)))
(declare-fun c () (Array Int Int))
(declare-fun a () (Array Int Int))
(declare-fun d () Int)
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun e () Int)
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun bb () (Array Int (Array Int Int)))
(assert (or (= ((as const (Array Int (Array Int Int))) ((as const (Array Int Int)) 0)) (store cc k (store ((as const (Array Int Int)) 0) k 1))) (not (= k 0))))
(assert (= (select c k) 1))
(assert (or (not (= d 0)) (not (= d (select a 0)))))
(assert (not (= (select a 1) 0)))
(assert (or (= (store (store bb k ((as const (Array Int Int)) 0)) 1 b) (store (store aa i b) 0 c)) (= i k)))
(assert (not (= cc (store (store bb 0 c) k (store ((as const (Array Int Int)) 0) k e)))))
(check-sat)
