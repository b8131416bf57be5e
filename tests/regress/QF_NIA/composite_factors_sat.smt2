; expect: sat
; build: linux
; 12 = 3 * 4 with 1 < x < y.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* x y) 12))
(assert (> x 1))
(assert (< x y))
(assert (< y 12))
(check-sat)
