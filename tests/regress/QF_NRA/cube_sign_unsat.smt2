; expect: unsat
; build: linux
; A cube has the sign of its base.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (< x 0.0))
(assert (> (* x x x) 0.0))
(check-sat)
