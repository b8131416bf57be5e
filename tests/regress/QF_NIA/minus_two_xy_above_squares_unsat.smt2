; expect: unsat
; build: linux
; -2xy > x^2 + y^2 contradicts (x + y)^2 >= 0 (the square lemma's second half).
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (< (+ (* x x) (* y y)) (* (- 2) x y)))
(check-sat)
