; expect: unsat
; A zero cycle with one strict edge is infeasible over the reals too.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (< (- x y) 0))
(assert (<= (- y z) 0))
(assert (<= (- z x) 0))
(check-sat)
