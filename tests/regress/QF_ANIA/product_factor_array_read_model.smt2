; expect: sat
; options: model_generation=true
; build: linux
; The product's factor is an array read: its value in the model must be the
; one the product was checked with (x = 10, y = 1 or alike), not the linear
; relaxation's (x = 4, y = 1 makes x*y = 4).
(set-logic QF_ANIA)
(declare-const a (Array Int Int))
(declare-const x Int)
(declare-const y Int)
(declare-const p Bool)
(assert (= (ite p x y) (mod x 3)))
(assert (> (* x y) 7))
(assert (= (select a 0) x))
(check-sat)
