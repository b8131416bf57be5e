; expect: unsat
; floor(r) < r against r = 0: the bound r - floor(r) > 0 is tightened with
; the other side's r = 0 to -floor(r) >= 1. The interpolant kept A's part
; r - floor(r) > 0 as it was, the real r counted as an integer and the strict
; bound unrounded, and came out true; without floors it failed with "unknown
; variable in LA(Z) Equation" (the unit test LaItpLiaEnv.MixedIntegralityAcrossSides
; interpolates it with the sides split).
(set-logic QF_LIRA)
(declare-fun r () Real)
(assert (< (to_real (to_int r)) r))
(assert (= r 0.0))
(check-sat)
