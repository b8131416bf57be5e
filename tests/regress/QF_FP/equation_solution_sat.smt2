; expect: sat
; x + x = 3 has the solution 1.5.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.eq (fp.add RNE x x) (fp #b0 #b10000 #b1000000000)))
(check-sat)
