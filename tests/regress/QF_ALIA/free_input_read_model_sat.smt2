; expect: sat
; options: preprocessor.free_input_propagation=true model_generation=true
; A read of an array that occurs nowhere else is free-coded; the model gives
; the array the proxy's value (there was no inverse and the model was refused).
(set-logic QF_ALIA)
(declare-fun A0 () (Array Int Int))
(declare-fun x0 () Int)
(assert (= (select A0 x0) (+ x0 1)))
(check-sat)
