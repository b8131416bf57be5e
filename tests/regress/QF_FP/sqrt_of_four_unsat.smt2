; expect: unsat
; The square root of 4 is exactly 2.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (fp #b0 #b10001 #b0000000000)))
(assert (not (fp.eq (fp.sqrt RNE x) (fp #b0 #b10000 #b0000000000))))
(check-sat)
