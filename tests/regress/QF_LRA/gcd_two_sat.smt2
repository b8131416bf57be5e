; expect: sat
; 2x + 4y = 7 has real solutions.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (+ (* 2.0 x) (* 4.0 y)) 7.0))
(check-sat)
