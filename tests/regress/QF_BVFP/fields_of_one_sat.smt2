; expect: sat
; 1.0 has exponent 15 and significand 0.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(declare-fun m () (_ BitVec 10))
(assert (fp.eq (fp #b0 e m) (fp #b0 #b01111 #b0000000000)))
(assert (= e #b01111))
(check-sat)
