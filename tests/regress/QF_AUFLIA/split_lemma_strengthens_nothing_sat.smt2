; expect: sat
; options: dpll.preprocessor.mode=1 unsat_core_generation=3 theory.arr.mode=1
; The last check of an incremental run: (= (F B) 0) and (distinct k (F A))
; were each assumed in a check of their own before the formula was
; asserted. The array engine's split lemma on (= B A), (x or not x), then
; served the SAT-level preprocessor as a subsumer: it strengthened a clause
; (not x, ...) by dropping not x, and the check answered unsat. The C
; interface's incremental model tests replay the run.
(set-logic QF_AUFLIA)
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun A () (Array Int Int))
(declare-fun B () (Array Int Int))
(declare-fun F ((Array Int Int)) Int)
(assert (= (= B A) (not (= (store A j i) A))))
(check-sat)
