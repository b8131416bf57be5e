; expect: unsat
; A positive times a negative number is not above zero.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.gt x (_ +zero 5 11)))
(assert (fp.lt y (_ +zero 5 11)))
(assert (fp.gt (fp.mul RNE x y) (_ +zero 5 11)))
(check-sat)
