; expect: sat
; x - z = 5 meets the bound exactly.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (<= (- x y) 2))
(assert (<= (- y z) 3))
(assert (>= (- x z) 5))
(check-sat)
