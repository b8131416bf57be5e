; expect: unsat
; Negating twice gives x back.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (not (= (fp.neg (fp.neg x)) x)))
(check-sat)
