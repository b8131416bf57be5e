; expect: unsat
; r - x > 0 with r = 0 is tightened over the integers to -x >= 1; the
; interpolant of a proof through that bound kept the strict bound's
; infinitesimal instead, so A's summary lost the step and the interpolant
; came out true (the unit test LaItpLiaEnv.StrictMixedBoundsTightenedOnASide interpolates it).
(set-logic QF_LIRA)
(declare-fun r () Real)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= r 0.0))
(assert (< (to_real x) r))
(assert (< r (+ (to_real x) 1.0)))
(assert (= y 1))
(check-sat)
