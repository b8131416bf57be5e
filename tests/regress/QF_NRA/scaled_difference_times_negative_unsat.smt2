; expect: unsat
; build: linux
; (x - 2z)*y >= 1 with 0 <= x - 2z <= 1 and y <= -1: the product is
; x*y - 2*(z*y), refuted by the bound x >= 2z times y.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (<= y (- 1)))
(assert (<= 0 (- x (* 2 z))))
(assert (<= (- x (* 2 z)) 1))
(assert (<= 1 (* (- x (* 2 z)) y)))
(check-sat)
