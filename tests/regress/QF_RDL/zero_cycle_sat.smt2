; expect: sat
; A cycle of weight 0 is satisfied by equal values.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (<= (- x y) 0))
(assert (<= (- y z) 0))
(assert (<= (- z x) 0))
(check-sat)
