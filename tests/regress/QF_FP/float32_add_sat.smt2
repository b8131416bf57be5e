; expect: sat
; Float32: 0.5 + 0.5 = 1.
(set-logic QF_FP)
(declare-fun x () Float32)
(assert (= x (fp #b0 #x7e #b00000000000000000000000)))
(assert (fp.eq (fp.add RNE x x) (fp #b0 #x7f #b00000000000000000000000)))
(check-sat)
