; expect: sat
; options: theory.arr.enable_ext_arg=false model_generation=true
; With the argument condition off the lazy engine paired arrays of two
; sorts: the lemma compared an array with an element, and the check failed.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun aa () (Array Int (Array Int Int)))
(assert (= (select aa 0) (store a 1 2)))
(assert (not (= a b)))
(check-sat)
