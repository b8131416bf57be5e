; expect: unsat
; An all-ones exponent with a non-zero significand is NaN.
(set-logic QF_BVFP)
(declare-fun s () (_ BitVec 1))
(declare-fun m () (_ BitVec 10))
(declare-fun x () Float16)
(assert (= x (fp s #b11111 m)))
(assert (not (= m #b0000000000)))
(assert (not (fp.isNaN x)))
(check-sat)
