; expect: unsat
; 0.5x + 0.25y = 1 with x, y >= 0 bounds x by 2.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (+ (* 0.5 x) (* 0.25 y)) 1.0))
(assert (>= y 0.0))
(assert (> x 2.0))
(check-sat)
