; expect: sat
; i in {0, 1, 2} may read an unwritten value.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= b (store (store a 0 (f 0)) 1 (f 1))))
(assert (<= 0 i 2))
(assert (not (= (select b i) (f i))))
(check-sat)
