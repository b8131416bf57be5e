; expect: sat
; Sign bit 1 gives a negative number.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(declare-fun m () (_ BitVec 10))
(declare-fun x () Float16)
(assert (= x (fp #b1 e m)))
(assert (fp.isNegative x))
(assert (fp.isNormal x))
(check-sat)
