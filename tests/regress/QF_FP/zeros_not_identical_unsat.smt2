; expect: unsat
; +0 and -0 are different values under =.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (_ +zero 5 11)))
(assert (= x (_ -zero 5 11)))
(check-sat)
