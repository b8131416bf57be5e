; expect: unsat
; r = 2x as A against r = 2y + 1 as B: the equalities have no integer
; solution, and A's part of their combination leaves B r = 0 modulo 2, a
; congruence over a real, which failed with a type error. With floors the
; interpolant now says r / 2 is integral, without them the interpolation is
; refused clearly (the unit test LaItpLiaEnv.MixedIntegralityAcrossSides
; interpolates it with the sides split).
(set-logic QF_LIRA)
(declare-fun r () Real)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= r (* 2.0 (to_real x))))
(assert (= r (+ (* 2.0 (to_real y)) 1.0)))
(check-sat)
