; expect: sat
; build: linux
; A rectangle of area 12 and perimeter 14 (3 by 4).
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* x y) 12.0))
(assert (= (+ x y) 7.0))
(check-sat)
