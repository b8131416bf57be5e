; expect: unsat
; build: linux
; x^2 = -1 has no real solution.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* x x) (- 1.0)))
(check-sat)
