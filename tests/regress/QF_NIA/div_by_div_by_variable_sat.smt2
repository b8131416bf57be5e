; expect: sat
; build: linux
; options: model_generation=true
; A quotient whose divisor is itself a quotient by a variable: the product
; model check must not take a nested model in which such a quotient is left
; free (that model failed the model check). i0 = 1, i1 = 0 is a model.
(set-logic QF_NIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (= (+ i0 (div (- i0) (div (- 5) i1))) 1))
(check-sat)
