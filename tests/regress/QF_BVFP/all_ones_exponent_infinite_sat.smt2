; expect: sat
; An all-ones exponent with a zero significand is infinite.
(set-logic QF_BVFP)
(declare-fun s () (_ BitVec 1))
(declare-fun m () (_ BitVec 10))
(declare-fun x () Float16)
(assert (= x (fp s #b11111 m)))
(assert (fp.isInfinite x))
(assert (fp.isNegative x))
(check-sat)
