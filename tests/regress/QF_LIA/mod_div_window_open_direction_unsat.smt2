; expect: unsat
; options: random_seed=2
; 3*(x0 mod 4) + 5*(x1 div 3) in [1, 2] with x0, x1 >= 0: (x1 div 3) = 0, and
; 3*(x0 mod 4) is never 1 or 2. x0 - 4*(x0 div 4) sits at 1/3 or 2/3 while x0
; and (x0 div 4) climb together: splits of either walked upward for ever
; (under this seed and about half of the others); the split of the bounded
; form x0 - 4*(x0 div 4) ends it.
(set-logic QF_LIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (<= 1 (+ (* 3 (mod x0 4)) (* 5 (div x1 3)))))
(assert (<= (+ (* 3 (mod x0 4)) (* 5 (div x1 3))) 2))
(assert (<= 0 x1))
(assert (<= 0 x0))
(check-sat)
