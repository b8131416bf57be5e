; expect: sat
; build: linux
; 9 lies strictly between 8 and 10.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (> (* x x) 8))
(assert (< (* x x) 10))
(check-sat)
