; expect: sat
; options: model_generation=true
; Quoted names may start with an apostrophe, like the variables the reader
; makes for parameters. The caller's |'0| and |'1| are constants: the model
; gives them values (it failed with "Invalid model" when they counted as
; variables), next to a definition whose parameter is such a variable.
(set-logic QF_LIA)
(define-fun f ((x Int) (y Int)) Int (- x y))
(declare-fun |'0| () Int)
(declare-fun |'1| () Int)
(assert (= (f |'1| |'0|) 2))
(assert (= (f |'0| 3) 1))
(check-sat)
