; expect: sat
; options: model_generation=true
; build: linux
; A quotient by a variable term is its divisor times a real quotient: no value
; from factors, and with the product real no tangent lemma either, so a wrong
; linear value of that product was let stand and the answer was unknown
; (i0 = 2, i1 = 1 is a model).
(set-logic QF_NIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (not (= (div (div (mod 1 i0) (mod i1 3)) (+ (div i0 i0) (mod 4 i1))) (div (mod 2 i0) (+ (- 3) i1)))))
(check-sat)
