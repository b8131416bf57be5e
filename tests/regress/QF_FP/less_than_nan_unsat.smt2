; expect: unsat
; No comparison with NaN holds.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.isNaN y))
(assert (or (fp.lt x y) (fp.leq x y) (fp.gt x y) (fp.geq x y)))
(check-sat)
