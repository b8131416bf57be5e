; expect: sat
; options: model_generation=true theory.arr.mode=0 theory.arr.lazy_lemmas=true random_seed=2
; aa differs from the write only at 0. The search took (select aa 0) = b
; false, an atom found only positively, so that disequality got no
; extensionality lemma; yet it stood as the witness that aa and the write
; differ, and the model gave both rows one value (model refused).
(set-logic QF_AX)
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun b () (Array Int Int))
(declare-fun p () Bool)
(assert (not (= aa (store aa 0 b))))
(assert (or (= (select aa 0) b) p))
(check-sat)
