; expect: unsat
; fp.abs clears the sign; NaN is neither sign.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.isNegative (fp.abs x)))
(check-sat)
