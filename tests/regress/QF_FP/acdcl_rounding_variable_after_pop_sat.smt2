; expect: sat
; options: theory.fp.mode=2
; The check after the pop of an incremental run (the C API test
; CApiIncrementalModels.LiteralsOverARoundingModeVariableAreJudged gives
; the whole run: this assertion, a push, a check, the pop, this check). The
; lemma that m0 is one of the four modes was learnt by the check inside the
; point and left with it; the check after the pop bound m0 to no mode, could
; not judge the literal and answered unknown.
(set-logic QF_FP)
(declare-fun fl1 () (_ FloatingPoint 3 5))
(declare-fun m0 () RoundingMode)
(assert (fp.isInfinite (fp.sqrt m0 fl1)))
(check-sat)
