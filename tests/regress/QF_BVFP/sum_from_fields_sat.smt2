; expect: sat
; Numbers built from fields add up: 1 + 1 = 2.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(assert (fp.eq (fp.add RNE (fp #b0 e #b0000000000) (fp #b0 e #b0000000000)) (fp #b0 #b10000 #b0000000000)))
(check-sat)
