; expect: unsat
; build: linux
; No integer square lies strictly between 4 and 9.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (> (* x x) 4))
(assert (< (* x x) 9))
(check-sat)
