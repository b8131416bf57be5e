; expect: unsat
; B is const(b) or const(e), a write at a links it with const(c), and c
; differs from both: a declared index sort has more cells than one write
; changes, so the elements would have to agree. The lemma of linked
; constants held only over Int, Real, bit-vector and rounding-mode indices:
; sat, with a model where (store B a c) reads b away from a.
(set-logic QF_AX)
(declare-sort U 0)
(declare-const a U)
(declare-const b U)
(declare-const c U)
(declare-const e U)
(declare-const B (Array U U))
(assert (or (= B ((as const (Array U U)) b)) (= B ((as const (Array U U)) e))))
(assert (not (= c b)))
(assert (not (= c e)))
(assert (= (store B a c) ((as const (Array U U)) c)))
(check-sat)
