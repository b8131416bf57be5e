; expect: unsat
; x > 0, y > 0 and x + y <= 0 conflict.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (> x 0.0))
(assert (> y 0.0))
(assert (<= (+ x y) 0.0))
(check-sat)
