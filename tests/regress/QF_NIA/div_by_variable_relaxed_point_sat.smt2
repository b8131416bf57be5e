; expect: sat
; build: linux
; An integer quotient by a variable is a real quotient times its divisor; the
; product model search from the level-0 literals alone must not run on it
; (its nested context defines the quotient again by a product it cannot keep
; right, and the checked build refused that nested model).
(set-logic QF_NIA)
(declare-fun x0 () Int)
(assert (<= (div 2 x0) 3))
(check-sat)
