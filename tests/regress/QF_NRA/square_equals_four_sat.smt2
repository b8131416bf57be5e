; expect: sat
; build: linux
; x^2 = 4 at x = -2.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* x x) 4.0))
(assert (< x 0.0))
(check-sat)
