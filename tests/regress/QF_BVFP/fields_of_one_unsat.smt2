; expect: unsat
; 1.0 has only one encoding.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(declare-fun m () (_ BitVec 10))
(assert (fp.eq (fp #b0 e m) (fp #b0 #b01111 #b0000000000)))
(assert (not (= m #b0000000000)))
(check-sat)
