; expect: unsat
; build: linux
; A positive times a negative number is negative.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (> x 0.0))
(assert (< y 0.0))
(assert (> (* x y) 0.0))
(check-sat)
