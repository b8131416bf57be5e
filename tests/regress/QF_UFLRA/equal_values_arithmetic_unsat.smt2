; expect: unsat
; Equal arguments give equal values, so f(x) - f(y) = 0.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= x (+ y 0.0)))
(assert (> (- (f x) (f y)) 0.0))
(check-sat)
