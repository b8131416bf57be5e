; expect: sat
; build: linux
; The quotient by a product, x/(x*x), is a factor of the product (x*x)*(x/(x*x))
; that defines it: its value does not follow from its factors, and the product
; model check gave up on it, leaving only lemmas that never reach a point.
(set-logic QF_NRA)
(declare-fun x () Real)
(assert (> x 50))
(assert (<= (/ x (* x x)) x))
(check-sat)
