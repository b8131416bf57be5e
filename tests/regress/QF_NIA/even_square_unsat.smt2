; expect: unsat
; build: linux
; The square of an even number is divisible by 4.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= x (* 2 y)))
(assert (= (* x x) (+ (* 4 (* y y)) 2)))
(check-sat)
