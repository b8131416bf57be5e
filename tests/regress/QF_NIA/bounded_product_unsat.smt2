; expect: unsat
; build: linux
; x * y = 5 with x, y in 2..4 has no solution.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* x y) 5))
(assert (<= 2 x 4))
(assert (<= 2 y 4))
(check-sat)
