; expect: unsat
; Positive normal numbers: a larger exponent gives a larger value.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(declare-fun f () (_ BitVec 5))
(declare-fun m () (_ BitVec 10))
(declare-fun n () (_ BitVec 10))
(assert (bvult e f))
(assert (bvult f #b11111))
(assert (fp.geq (fp #b0 e m) (fp #b0 f n)))
(check-sat)
