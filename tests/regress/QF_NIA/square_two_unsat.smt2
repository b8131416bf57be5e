; expect: unsat
; build: linux
; No integer squares to 2.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* x x) 2))
(check-sat)
