; expect: error: eager bv solver does not support lemma-lifting unsat cores
; options: unsat_core_generation=2 theory.bv.eager=true
; The eager back end's clauses reach the engine past the core store, so a
; lemma-lifting core would come from a satisfiable part: refused, not wrong.
(set-logic QF_BV)
(declare-fun v () (_ BitVec 4))
(assert (= (bvmul v v) #b0010))
(check-sat)
