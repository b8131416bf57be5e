; expect: sat
; options: theory.arr.mode=1 model_generation=true
; The same over the lemmas-on-demand engine.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun d () (Array Int Int))
(declare-fun g ((Array Int Int) (Array Int Int)) Int)
(assert (not (= (g a c) (g b d))))
(check-sat)
