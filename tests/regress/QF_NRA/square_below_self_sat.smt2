; expect: sat
; build: linux
; x^2 < x holds for x = 1/2.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (< (* x x) x))
(check-sat)
