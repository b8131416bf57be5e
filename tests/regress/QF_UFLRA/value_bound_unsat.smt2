; expect: unsat
; f(x) bounded by both f(y) + 1 and f(y) - 1 from the wrong sides.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (> (f x) (+ (f y) 1.0)))
(assert (< (f x) (- (f y) 1.0)))
(check-sat)
