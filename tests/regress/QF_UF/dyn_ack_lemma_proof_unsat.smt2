; expect: unsat
; options: proof_generation=true unsat_core_generation=3 theory.euf.dyn_ack=1
; The last check of an incremental run whose refutation holds a dynamic
; Ackermann lemma learnt before; its proof failed to export (the lemma's EUF
; proof has no rule of its own). The run itself, with the earlier checks
; under assumptions, is CApiProofs.ProofsWithDynamicAckermannLemmasExport.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun f (U) U)
(declare-fun g (U U) U)
(declare-fun P (U) Bool)
(declare-fun p0 () Bool)
(declare-fun u0 () U)
(declare-fun u1 () U)
(assert (= u1 (f u1)))
(assert (or (P (f u1)) (P (g u0 u1)) p0))
(assert (=> (= (= u1 u0) (not (P u1))) (P u0)))
(assert (not (P u0)))
(assert (P (f u1)))
(check-sat)
