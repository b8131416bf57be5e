; expect: unsat
; x - y <= 2 and y - z <= 3 bound x - z by 5.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (<= (- x y) 2))
(assert (<= (- y z) 3))
(assert (> (- x z) 5))
(check-sat)
