; expect: unsat
; build: linux
; A square is never negative.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (< (* x x) 0))
(check-sat)
