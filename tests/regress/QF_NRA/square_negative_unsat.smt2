; expect: unsat
; build: linux
; A square is never negative.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (< (* x x) 0.0))
(check-sat)
