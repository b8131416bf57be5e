; expect: unsat
; Float32: a number above 1 and below 0.5 does not exist.
(set-logic QF_FP)
(declare-fun x () Float32)
(assert (fp.gt x (fp #b0 #x7f #b00000000000000000000000)))
(assert (fp.lt x (fp #b0 #x7e #b00000000000000000000000)))
(check-sat)
