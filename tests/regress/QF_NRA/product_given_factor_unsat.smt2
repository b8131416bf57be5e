; expect: unsat
; build: linux
; x * y = 6 with x = 2 fixes y = 3.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* x y) 6.0))
(assert (= x 2.0))
(assert (not (= y 3.0)))
(check-sat)
