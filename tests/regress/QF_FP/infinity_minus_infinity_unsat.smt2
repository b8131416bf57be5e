; expect: unsat
; +oo - +oo is NaN.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (_ +oo 5 11)))
(assert (not (fp.isNaN (fp.sub RNE x x))))
(check-sat)
