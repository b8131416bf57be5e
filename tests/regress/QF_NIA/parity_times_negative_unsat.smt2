; expect: unsat
; build: linux
; (mod x 2) * y >= 1 with y <= -1. mod x 2 is x - 2*floor(x/2), so the product
; is x*y - 2*(floor(x/2)*y): the bound x >= 2*floor(x/2) times y refutes it,
; tangent planes alone walk off without end.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (<= y (- 1)))
(assert (<= 1 (* (mod x 2) y)))
(check-sat)
