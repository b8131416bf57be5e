; expect: sat
; The square root of -1 is NaN.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (fp.neg (fp #b0 #b01111 #b0000000000))))
(assert (fp.isNaN (fp.sqrt RNE x)))
(check-sat)
