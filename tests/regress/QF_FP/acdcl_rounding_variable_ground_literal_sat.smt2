; expect: sat
; options: theory.fp.mode=2
; Once m0's mode is put in, the literal folds to true; the evaluation of the
; candidate model took that constant for a leaf without a value, and the
; check answered unknown.
(set-logic QF_FP)
(declare-fun m0 () RoundingMode)
(assert (fp.gt (fp.roundToIntegral m0 (_ +zero 3 5)) (fp.neg (_ +oo 3 5))))
(check-sat)
