; expect: sat
; options: model_generation=true random_seed=1
; The element written is a read of another array: the read took a free value
; before its array and index had theirs, the cell they gave later differed,
; and the model was refused.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun k () Int)
(assert (= b (store a 0 (select c k))))
(check-sat)
