; expect: sat
; x + y >= 2 and y <= x allow x = 1.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (>= (+ x y) 2.0))
(assert (>= (- x y) 0.0))
(assert (<= x 1.0))
(check-sat)
