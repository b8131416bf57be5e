; expect: unsat
; f(x) + f(y) = 1 with x = y fixes f(x) = 1/2.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (+ (f x) (f y)) 1.0))
(assert (= x y))
(assert (not (= (f x) 0.5)))
(check-sat)
