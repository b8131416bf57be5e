; expect: sat
; +0 and -0 are fp.eq.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (_ +zero 5 11)))
(assert (= y (_ -zero 5 11)))
(assert (fp.eq x y))
(check-sat)
