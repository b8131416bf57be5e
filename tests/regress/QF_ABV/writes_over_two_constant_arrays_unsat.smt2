; expect: unsat
; options: dpll.ghost_filtering=true random_seed=671
; Two writes over constant arrays of different values are never equal at
; 4-bit indices (at least 14 indices keep each constant). The all-SAT cover
; of w0 = const 6 with q3 false left nothing outside it, which z3 4.8 took
; for satisfiable.
(set-logic QF_ABV)
(set-info :status unsat)
(declare-fun p0 () Bool)
(declare-fun p2 () Bool)
(declare-fun b0 () (_ BitVec 4))
(declare-fun b1 () (_ BitVec 4))
(declare-fun b2 () (_ BitVec 4))
(declare-fun w0 () (Array (_ BitVec 4) (_ BitVec 4)))
(declare-fun q1 () Bool)
(declare-fun q3 () Bool)
(assert (= (ite (not (bvult b2 #b1110)) ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b0011) w0) ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b0110)))
(assert (= q1 (ite p2 p0 p2)))
(assert (= q3 (= (store w0 (ite (bvult b2 #b0000) b1 #b1100) b1) (store ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b0000) b1 b0))))
(assert (not (and (not q1) (not q3) p2)))
(assert (not (and q1 (not q3) p2)))
(assert (not (and (not q1) (not q3) (not p2))))
(check-sat)
