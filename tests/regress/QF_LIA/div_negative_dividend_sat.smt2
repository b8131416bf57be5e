; expect: sat
; Integer division rounds so that the remainder is non-negative: -7 div 2 = -4, -7 mod 2 = 1.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= x (- 7)))
(assert (= (div x 2) (- 4)))
(assert (= (mod x 2) 1))
(check-sat)
