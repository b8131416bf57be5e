; expect: unsat
; No number is both subnormal and normal.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.isSubnormal x))
(assert (fp.isNormal x))
(check-sat)
