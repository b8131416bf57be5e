; expect: unsat
; fp.lt is transitive.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(declare-fun z () Float16)
(assert (fp.lt x y))
(assert (fp.lt y z))
(assert (not (fp.lt x z)))
(check-sat)
