; expect: sat
; options: theory.la.enabled=false model_generation=true
; c is eliminated as a write over the row bb[k]; that row, the bottom of c's
; value, took a constant array of its own instead of its cell of bb's value
; (model refused).
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun bb () (Array Int (Array Int Int)))
(assert (= (store bb 1 (store a j 1)) bb))
(assert (= c (store (select bb k) i 1)))
(check-sat)
