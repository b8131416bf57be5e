; expect: unsat
; x - y <= 0.5 and y - x < -0.5 conflict.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (<= (- x y) 0.5))
(assert (< (- y x) (- 0.5)))
(check-sat)
