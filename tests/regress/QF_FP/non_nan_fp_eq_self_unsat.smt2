; expect: unsat
; Every number but NaN is fp.eq to itself.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (not (fp.isNaN x)))
(assert (not (fp.eq x x)))
(check-sat)
