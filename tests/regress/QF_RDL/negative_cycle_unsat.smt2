; expect: unsat
; A cycle of differences with negative weight.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (<= (- x y) (- 1)))
(assert (<= (- y z) (- 1)))
(assert (<= (- z x) 1))
(check-sat)
