; expect: sat
; The smallest positive Float16 is subnormal.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (fp #b0 #b00000 #b0000000001)))
(assert (fp.isSubnormal x))
(assert (fp.isPositive x))
(check-sat)
