; expect: unsat
; build: linux
; 7 is prime: no factors both above 1.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* x y) 7))
(assert (> x 1))
(assert (> y 1))
(check-sat)
