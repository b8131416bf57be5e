; expect: sat
; A binary function over a real and an argument from f.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun g (Real Real) Real)
(assert (= (g x (f x)) 1.5))
(assert (= (g y (f y)) 2.5))
(check-sat)
