; expect: unsat
; 1 + 1 = 2 exactly.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (fp #b0 #b01111 #b0000000000)))
(assert (not (fp.eq (fp.add RNE x x) (fp #b0 #b10000 #b0000000000))))
(check-sat)
