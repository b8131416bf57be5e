; expect: sat
; build: linux
; options: model_generation=true
; x0 = x1 = 0 is a model. The quotient by x0 holds products of x1 that are
; right in the linear model, yet its value was not trusted, so the product
; with x0 counted as wrong with no value to refine it by: unknown.
(set-logic QF_NIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (or (< 1 (div (mod 0 x1) x0)) (<= (* x1 x1) (* (* x0 x0) (* x0 x0)))))
(check-sat)
