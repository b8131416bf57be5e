; expect: unsat
; options: preprocessor.toplevel_propagation=false
; Two writes link const(v4) with a8 = const(14): over 8-bit indices they
; change two cells of 256, so v4 = 14, and then the cell at 121 cannot hold
; both 5 and v3 = v4. The lemma of linked constants held only over Int and
; Real indices: sat (also after a first check of the first assertion alone).
(set-logic QF_ABV)
(declare-fun v3 () (_ BitVec 4))
(declare-fun v4 () (_ BitVec 4))
(declare-fun v6 () (_ BitVec 8))
(declare-const a8 (Array (_ BitVec 8) (_ BitVec 4)))
(assert (= (store a8 (_ bv121 8) #x5) (store ((as const (Array (_ BitVec 8) (_ BitVec 4))) v4) v6 v3)))
(assert (= a8 ((as const (Array (_ BitVec 8) (_ BitVec 4))) #b1110)))
(assert (= v3 v4))
(check-sat)
