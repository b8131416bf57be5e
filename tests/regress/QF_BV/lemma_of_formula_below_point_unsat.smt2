; expect: unsat
; options: dpll.minimize_model=true theory.bv.bit_blast_mode=1
; The last check of an incremental run: the formula was asserted, a point
; pushed, a check answered unsat and the point popped. With a ghost filter
; (and always on an external engine) the clauses of the formula's bits sent
; during that check were guarded by the popped point and went with it; the
; bit-vector solver does not send them again, and this check answered sat.
; The C interface's incremental model tests replay the run.
(set-logic QF_BV)
(declare-fun v0 () (_ BitVec 4))
(assert (= v0 (bvnot (bvand #b0001 v0))))
(check-sat)
