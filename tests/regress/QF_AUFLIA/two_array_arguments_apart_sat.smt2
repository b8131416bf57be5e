; expect: sat
; options: model_generation=true
; Two applications over two pairs of arrays: each pair alone had no
; extensionality lemma, since the other pair was in different classes, and
; the model made both pairs equal under different values of g (model refused).
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun d () (Array Int Int))
(declare-fun g ((Array Int Int) (Array Int Int)) Int)
(assert (not (= (g a c) (g b d))))
(check-sat)
