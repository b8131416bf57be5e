; expect: sat
; f(i) and f(j) may differ for i != j.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (select (store a (f i) 4) (f j)) 4)))
(check-sat)
