; expect: sat
; options: dpll.preprocessor.mode=1
; By zero, div and mod are two functions of the dividend, tied neither to each
; other nor to x = 0 * q + r.
(set-logic QF_LIA)
(declare-fun x () Int)
(assert (= x 7))
(assert (= (div x 0) 3))
(assert (= (mod x 0) 3))
(assert (not (= (+ (* 0 (div x 0)) (mod x 0)) x)))
(assert (= (div (- 7) 0) (- 2)))
(check-sat)
