; expect: unsat
; options: theory.fp.mode=1
; The unspecified conversion of +inf is one value, whether +inf is written as a
; numeral or is the value of x (was sat).
(set-logic QF_BVFP)
(declare-fun x () (_ FloatingPoint 2 3))
(assert (fp.isInfinite x))
(assert (fp.isPositive x))
(assert (bvult ((_ fp.to_sbv 5) RNE (_ +oo 2 3)) ((_ fp.to_sbv 5) RNE x)))
(check-sat)
