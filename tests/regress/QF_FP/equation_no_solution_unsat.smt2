; expect: unsat
; x * x = -1 has no solution.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.eq (fp.mul RNE x x) (fp.neg (fp #b0 #b01111 #b0000000000))))
(check-sat)
