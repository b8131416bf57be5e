; expect: unsat
; 0.5 * 2 = 1 exactly.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (fp #b0 #b01110 #b0000000000)))
(assert (not (fp.eq (fp.mul RNE x (fp #b0 #b10000 #b0000000000)) (fp #b0 #b01111 #b0000000000))))
(check-sat)
