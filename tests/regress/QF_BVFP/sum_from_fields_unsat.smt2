; expect: unsat
; x + x = 2 forces the exponent of 1.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(assert (fp.eq (fp.add RNE (fp #b0 e #b0000000000) (fp #b0 e #b0000000000)) (fp #b0 #b10000 #b0000000000)))
(assert (not (= e #b01111)))
(check-sat)
