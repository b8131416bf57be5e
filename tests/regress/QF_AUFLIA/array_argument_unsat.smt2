; expect: unsat
; A function of equal arrays gives equal values.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun g ((Array Int Int)) Int)
(declare-fun i () Int)
(assert (= b (store a i (select a i))))
(assert (not (= (g a) (g b))))
(check-sat)
