; expect: sat
; x + y = 2 alone lets x differ from 1.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (+ x y) 2.0))
(assert (not (= (f x) (f 1.0))))
(check-sat)
