; expect: unsat
; build: linux
; No rectangle has area 13 and half-perimeter 7 (it would exceed the square's 12.25).
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* x y) 13.0))
(assert (= (+ x y) 7.0))
(check-sat)
