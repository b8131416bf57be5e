; expect: sat
; options: model_generation=true dpll.preprocessor.mode=1 theory.interface_eq_policy=1 theory.bv.bit_blast_mode=2
; The incremental run that went wrong checks (= (bvand b0 b1) #b1011) as an assumption first, then the
; assertion alone (CApiIncrementalModels.EqualityLeftToAnEliminatedDefinitionIsDecided): the second check
; eliminated the inner variables of the bit-level definition of the eager equality b0 = (k b0), nothing
; propagated the equality any more, and the model extension read it open. This is the assertion on its own.
(set-logic QF_UFBV)
(declare-sort U 0)
(declare-fun f (U) U)
(declare-fun k ((_ BitVec 4)) (_ BitVec 4))
(declare-fun u0 () U)
(declare-fun u1 () U)
(declare-fun b0 () (_ BitVec 4))
(declare-fun q () Bool)
(assert (= (not (= (f u0) u1)) (bvule (k b0) (bvor (ite q #b1111 #b0010) b0))))
(check-sat)
