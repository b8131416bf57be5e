; expect: sat
; x in {1, 2, 3} leaves x = 3.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (<= 1 x))
(assert (<= x 3))
(assert (not (= (f x) (f 1))))
(assert (not (= (f x) (f 2))))
(check-sat)
