; expect: error: symbol `roundTowardZero' already defined
; The rounding-mode names are taken: reading the declared constant as the
; rounding mode would say unsat where a free constant may differ from RTZ.
(set-logic QF_FP)
(declare-fun roundTowardZero () RoundingMode)
(assert (not (= roundTowardZero RTZ)))
(check-sat)
