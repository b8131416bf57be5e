; expect: sat
; options: theory.interface_eq_policy=1 theory.arr.mode=1 theory.la.delay_alien=true dpll.branching_initial_phase=1
; The array check asked for the arithmetic model while a split of an
; interface equality was still pending, and the integer layer had none.
(set-logic QF_AUFLIA)
(declare-fun i3 () Int)
(declare-fun a6 () (Array Int Int))
(declare-fun f7 (Int) Bool)
(assert (f7 (abs (select a6 i3))))
(check-sat)
