; expect: error: eager bv solver does not support lemma-lifting unsat cores
; options: unsat_core_generation=2 theory.fp.mode=0 theory.fp.bv_combination_enabled=false model_generation=true
; The refusal comes mid-search, for an index atom an array lemma brings in.
; Under assumptions, a later check once went on with that atom's variable
; unconstrained and gave a model its own check refused.
(set-logic QF_ABVFP)
(declare-fun v4 () (_ BitVec 4))
(declare-fun v8 () (_ BitVec 8))
(declare-const a (Array (_ BitVec 4) (_ FloatingPoint 3 5)))
(declare-fun m () (Array (_ BitVec 8) (_ BitVec 4)))
(assert (= m (store m (bvxor (_ bv255 8) v8) v4)))
(assert (not (fp.isNegative (select a v4))))
(check-sat)
