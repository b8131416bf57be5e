; expect: unsat
; NaN is not fp.eq to itself.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.isNaN x))
(assert (fp.eq x x))
(check-sat)
