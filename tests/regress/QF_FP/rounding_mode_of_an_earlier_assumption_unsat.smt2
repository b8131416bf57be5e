; expect: unsat
; What stays of an incremental run (the test FpEagerEndToEnd.
; RoundingModeOfAnEarlierAssumptionLeavesLaterRefutations gives it whole):
; a check under the assumption (fp.lt (fp.add r x x) x) came first. The
; assumption's label keeps its definition, and its rounding-mode constant
; made every later refutation unknown, though the label binds nothing once
; free and no formula in force has a rounding-mode constant.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 3 5))
(declare-fun r () RoundingMode)
(assert (fp.lt x x))
(check-sat)
