; expect: unsat
; options: theory.fp.mode=1
; x is +inf, so (f x) and (f +inf) are one value: the numeral only f holds
; needs its value in the FP solver for the interface equality with x (was sat).
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 2 3))
(declare-fun f ((_ FloatingPoint 2 3)) Bool)
(assert (f (_ +oo 2 3)))
(assert (not (f x)))
(assert (fp.isInfinite x))
(assert (fp.isPositive x))
(check-sat)
