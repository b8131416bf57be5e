; expect: sat
; options: preprocessor.free_input_propagation=true model_generation=true
; A write whose array, index and element occur nowhere else is free-coded,
; and a read over it too; the model values both back (the write had no
; inverse and the model was refused).
(set-logic QF_ALIA)
(declare-fun A () (Array Int Int))
(declare-fun B () (Array Int Int))
(declare-fun C () (Array Int Int))
(declare-fun i () Int)
(declare-fun e () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun f () Int)
(assert (= (select (store A i e) j) (+ j 5)))
(assert (= B (store C k f)))
(assert (= (select B 3) 4))
(check-sat)
