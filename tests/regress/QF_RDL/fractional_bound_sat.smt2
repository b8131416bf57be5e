; expect: sat
; Rational constants: x - y <= 1/2 and y - x <= -1/2 give x - y = 1/2.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (<= (- x y) (/ 1.0 2.0)))
(assert (<= (- y x) (- 0.5)))
(check-sat)
