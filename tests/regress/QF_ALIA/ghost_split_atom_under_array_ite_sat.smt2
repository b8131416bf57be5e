; expect: sat
; options: model_generation=true unsat_core_generation=1 theory.arr.mode=1 dpll.ghost_filtering=true theory.interface_eq_policy=1 dpll.branching_random_frequency=0.3 random_seed=6
; With the eager interface equalities over x0, x1 and the reads of the
; arrays, combination made an atom whose sides equality propagation had
; merged a decision; a ghost, it was passed over by branching and the search
; answered without rebuilding the arrays' values (a Boolean of the incremental
; script this comes from had no model value: "invalid model").
(set-logic QF_ALIA)
(declare-fun x0 () Int)
(declare-fun A0 () (Array Int Int))
(declare-fun x1 () Int)
(declare-fun A1 () (Array Int Int))
(assert (= (store A0 (- 3) x0) A1))
(assert (= (ite (<= x1 1) A0 A1) ((as const (Array Int Int)) 1)))
(check-sat)
