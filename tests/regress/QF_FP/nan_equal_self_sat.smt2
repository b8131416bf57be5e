; expect: sat
; = is identity: a NaN equals the NaN constant.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.isNaN x))
(assert (= x (_ NaN 5 11)))
(check-sat)
