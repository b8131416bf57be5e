; expect: sat
; options: model_generation=true random_seed=3
; As false_index_equality_lemma_sat, with (= -3 i) also an input atom that
; occurs only positively.
(set-logic QF_ALIA)
(declare-fun i () Int)
(declare-fun x () Int)
(assert (= (* 2 x) (select (store ((as const (Array Int Int)) 2) i 1) (- 3))))
(assert (or (= (- 3) i) (= x 1)))
(check-sat)
