; expect: sat
; options: dpll.preprocessor.mode=1 theory.interface_eq_policy=1 theory.bv.bit_blast_mode=0
; An interface equality made during search bit-blasts words with bits in common: its clauses repeat literals.
(set-logic QF_UFBV)
(declare-fun k ((_ BitVec 4)) (_ BitVec 4))
(declare-fun p0 () Bool)
(declare-fun b0 () (_ BitVec 4))
(assert (or p0 (= (k (bvadd b0 b0)) #b1011)))
(assert (= b0 (k b0)))
(check-sat)
