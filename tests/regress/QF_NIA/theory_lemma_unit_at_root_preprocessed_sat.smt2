; expect: sat
; options: dpll.preprocessor.mode=1
; build: linux
; Integer div and mod over variable divisors with the SAT-level preprocessor
; on: a theory lemma whose only true literal was undone by its backjump was
; left unit at the root with no propagation to assert it, and a checked
; build stopped on the clause waiting for its unit.
(set-logic QF_NIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(assert (<= (- 2) x1))
(assert (<= x1 2))
(assert (<= (- 2) x2))
(assert (<= x2 2))
(assert (= (* x1 x0) 4))
(assert (< (div x1 (- 1 x1)) (+ x0 x1)))
(assert (not (< (div (- (- 3) x2) (div x1 (- 3))) (div (- 1) x2))))
(assert (= 0 (- x0 x1)))
(assert (or (= (- x1 x1) (mod x1 x2)) (distinct (+ (mod (- 3) x0) x2) (- 4 x0)) (<= (+ x1 1) (div x1 x0))))
