; expect: sat
; options: dpll.preprocessor.mode=1
; build: linux
; Integer div and mod over variable divisors with the SAT-level preprocessor
; on: of two theory lemmas false at once, the backjump to the first one's level
; left the other unit at the root with no propagation to assert it, and a
; checked build stopped on the clause waiting for its unit.
(set-logic QF_NIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (<= (- 3) x0))
(assert (<= x0 3))
(assert (<= (- 3) x1))
(assert (<= x1 3))
(assert (or (= (mod (div x0 x0) (- x0 x1)) (div x0 x1)) (not (<= (- 2) x1)) (= (div 0 x0) (div x1 2))))
(assert (or (not (<= (* (- 3) (* 2 x1)) (mod x1 x0))) (<= (* (- (- 4) x1) x0) (mod (- 3) 4))))
(assert (or (distinct 2 (div x1 x1)) (>= x1 (mod (- 2) (- 2)))))
(assert (or (< 1 (+ x1 x0)) (< (div (div x1 x1) (div x1 x1)) x1)))
(assert (or (not (< x0 (+ x1 x0)))))
(check-sat)

