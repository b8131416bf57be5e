; expect: unsat
; build: linux
; x^2 + y^2 = 0 forces x = y = 0.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (+ (* x x) (* y y)) 0.0))
(assert (not (= x 0.0)))
(check-sat)
