; expect: unsat
; build: linux
; A product is zero only when a factor is.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* x y) 0.0))
(assert (not (= x 0.0)))
(assert (not (= y 0.0)))
(check-sat)
