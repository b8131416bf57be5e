; expect: sat
; build: linux
; x * y = 6 with x, y in 1..3.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* x y) 6))
(assert (<= 1 x 3))
(assert (<= 1 y 3))
(assert (< x y))
(check-sat)
