; expect: sat
; options: model_generation=true random_seed=1
; The element written over b is a read of b itself at an index valued after
; the read: its free value contradicted b's cell there (model refused).
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun k () Int)
(assert (= (select b k) 1))
(assert (= a (store b 0 (select b i))))
(check-sat)
