; expect: sat
; build: linux
; x^2 = 9 at x = -3.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* x x) 9))
(assert (< x 0))
(check-sat)
