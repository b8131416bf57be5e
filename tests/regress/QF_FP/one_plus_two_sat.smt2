; expect: sat
; 1 + 2 = 3 exactly.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (fp #b0 #b01111 #b0000000000)))
(assert (= y (fp #b0 #b10000 #b0000000000)))
(assert (fp.eq (fp.add RNE x y) (fp #b0 #b10000 #b1000000000)))
(check-sat)
