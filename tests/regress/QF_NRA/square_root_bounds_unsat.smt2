; expect: unsat
; build: linux
; x^2 = 4 leaves x = 2 or -2.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* x x) 4.0))
(assert (> x (- 2.0)))
(assert (< x 2.0))
(check-sat)
