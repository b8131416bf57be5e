; expect: sat
; options: model_generation=true
; build: linux
; A positive remainder of -2^63 by a free divisor, with the floor's bound on the remainder's product (the search ran on).
(set-logic QF_NIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (= i1 (mod (- 9223372036854775808) i0)))
(assert (> i1 0))
(check-sat)
