; expect: sat
; x = 1 is positive with 2x < 3.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (> x 0))
(assert (< (* 2 x) 3))
(check-sat)
