; expect: unsat
; build: linux
; A product is zero only when a factor is.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* x y) 0))
(assert (not (= x 0)))
(assert (not (= y 0)))
(check-sat)
