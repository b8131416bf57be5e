; expect: unsat
; B is const(0) or some C it differs from, so const(0); one write at x links
; it with const(1), and a float index has more values than one write changes.
; The lemma of linked constants held only over Int, Real, bit-vector and
; rounding-mode indices: sat.
(set-logic QF_ABVFP)
(declare-const x (_ FloatingPoint 2 3))
(declare-const B (Array (_ FloatingPoint 2 3) Int))
(declare-const C (Array (_ FloatingPoint 2 3) Int))
(assert (or (= B ((as const (Array (_ FloatingPoint 2 3) Int)) 0)) (= B C)))
(assert (not (= B C)))
(assert (= (store B x 1) ((as const (Array (_ FloatingPoint 2 3) Int)) 1)))
(check-sat)
