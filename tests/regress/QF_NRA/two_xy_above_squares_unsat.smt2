; expect: unsat
; build: linux
; 2xy > x^2 + y^2 contradicts (x - y)^2 >= 0. Tangent planes of the three
; products alone cut the cone forever (the check ran until stopped); the
; square lemma over x*x, y*y and x*y ends it at once.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (> (* 2.0 x y) (+ (* x x) (* y y))))
(check-sat)
