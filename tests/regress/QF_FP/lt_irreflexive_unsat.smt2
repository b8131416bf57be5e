; expect: unsat
; fp.lt is irreflexive.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (fp.lt x x))
(check-sat)
