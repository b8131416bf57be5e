; expect: sat
; build: linux
; x * y = 6 with x = 2 gives y = 3.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* x y) 6.0))
(assert (= x 2.0))
(check-sat)
