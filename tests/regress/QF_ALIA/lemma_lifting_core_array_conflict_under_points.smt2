; expect: unsat
; options: unsat_core_generation=2 theory.arr.mode=1
; Checked after two pushes and again after one pop, the array engine's lemma
; (= (select m x) 1) clashes with the first formula under the open points.
; The answer rested on no assumption, yet the lemma's literal was taken for
; one, and its unit let the lemma-lifting core drop the first formula. The
; core itself is checked by the C interface's lemma-lifting core tests.
(set-logic QF_ALIA)
(declare-fun x () Int)
(declare-fun m () (Array Int Int))
(assert (= (select m x) (- 1)))
(assert (= ((as const (Array Int Int)) 1) m))
(check-sat)
