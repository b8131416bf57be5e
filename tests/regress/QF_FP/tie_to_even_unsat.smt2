; expect: unsat
; 2048 + 1 is a tie in Float16 and rounds to the even 2048.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (fp #b0 #b11010 #b0000000000)))
(assert (not (= (fp.add RNE x (fp #b0 #b01111 #b0000000000)) x)))
(check-sat)
