; expect: unsat
; Sign bit 1 with a non-NaN value is negative.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(declare-fun m () (_ BitVec 10))
(declare-fun x () Float16)
(assert (= x (fp #b1 e m)))
(assert (bvult e #b11111))
(assert (fp.isPositive x))
(check-sat)
