; expect: sat
; options: theory.fp.mode=2
; Interval search put the fixed rounding mode of m0 into each literal before
; judging it under a candidate model, which rebuilt the term-ITE over m0 as
; a term the model had no value for: the literal stayed undecided and the
; check answered unknown.
(set-logic QF_FP)
(declare-fun p0 () Bool)
(declare-fun p2 () Bool)
(declare-fun fl2 () (_ FloatingPoint 3 5))
(declare-fun m0 () RoundingMode)
(assert (and (or (= RTN m0) p0) (not (fp.gt (ite p2 (fp.roundToIntegral m0 (_ +zero 3 5)) fl2) (fp.neg (_ +oo 3 5))))))
(check-sat)
