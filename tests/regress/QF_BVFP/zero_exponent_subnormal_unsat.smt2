; expect: unsat
; A zero exponent with a non-zero significand is subnormal, not normal.
(set-logic QF_BVFP)
(declare-fun m () (_ BitVec 10))
(declare-fun x () Float16)
(assert (= x (fp #b0 #b00000 m)))
(assert (not (= m #b0000000000)))
(assert (fp.isNormal x))
(check-sat)
