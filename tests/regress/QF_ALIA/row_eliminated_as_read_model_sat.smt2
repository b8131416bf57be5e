; expect: sat
; options: theory.la.enabled=false model_generation=true
; c is eliminated as a row read of a write whose index has no value yet;
; c's class took a constant array of its own instead of that row's cell of
; aa's value, which holds 1 at 1 (model refused).
(set-logic QF_ALIA)
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun aa () (Array Int (Array Int Int)))
(assert (= c (select (store aa i b) 1)))
(assert (= (select c 1) 1))
(check-sat)
