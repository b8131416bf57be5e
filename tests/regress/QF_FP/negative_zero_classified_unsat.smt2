; expect: unsat
; A zero that is negative is not +0.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.isZero x))
(assert (fp.isNegative x))
(assert (= x (_ +zero 5 11)))
(check-sat)
