; expect: unsat
; With equal exponents a smaller significand gives a smaller positive value.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(declare-fun m () (_ BitVec 10))
(declare-fun n () (_ BitVec 10))
(assert (bvult e #b11111))
(assert (bvult m n))
(assert (fp.geq (fp #b0 e m) (fp #b0 e n)))
(check-sat)
