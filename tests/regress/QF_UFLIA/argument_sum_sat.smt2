; expect: sat
; x + y = 4 alone lets x differ from 2.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (+ x y) 4))
(assert (not (= (f x) (f 2))))
(check-sat)
