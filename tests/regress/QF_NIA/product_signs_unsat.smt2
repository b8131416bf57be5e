; expect: unsat
; build: linux
; A positive times a negative integer is negative.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (> x 0))
(assert (< y 0))
(assert (>= (* x y) 0))
(check-sat)
