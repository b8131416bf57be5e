; expect: unsat
; Every number is zero, subnormal, normal, infinite or NaN.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (not (or (fp.isZero x) (fp.isSubnormal x) (fp.isNormal x) (fp.isInfinite x) (fp.isNaN x))))
(check-sat)
