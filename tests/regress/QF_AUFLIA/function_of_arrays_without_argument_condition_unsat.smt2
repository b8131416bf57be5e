; expect: unsat
; options: theory.arr.mode=0 theory.arr.enable_ext_arg=false
; a and b agree everywhere, so g takes one value on them; with the argument
; condition off the answer was sat.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun g ((Array Int Int)) Int)
(assert (= (g a) 0))
(assert (= (g b) 1))
(assert (= (store a 1 5) (store b 1 5)))
(assert (= (select a 1) (select b 1)))
(check-sat)
