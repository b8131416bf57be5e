; expect: sat
; options: theory.arr.mode=0 theory.arr.enable_ext_arg=false model_generation=true
; With the argument condition off no extensionality lemma related a and b,
; and the model made them equal under two values of g.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun g ((Array Int Int)) Int)
(assert (= (g a) 0))
(assert (= (g b) 1))
(check-sat)
