; expect: unsat
; Writes at the four rounding-mode constants leave the cell at nearest with
; ties away to the constant below them, so the two constants are equal; the
; index sort was taken for one of four values, all written (sat).
(set-logic QF_ABVFP)
(declare-const x (_ FloatingPoint 3 4))
(declare-const y (_ FloatingPoint 3 4))
(declare-const v (_ FloatingPoint 3 4))
(assert (= (store (store (store (store ((as const (Array RoundingMode (_ FloatingPoint 3 4))) x) RNE v) RTP v) RTN v) RTZ v)
           ((as const (Array RoundingMode (_ FloatingPoint 3 4))) y)))
(assert (not (= x y)))
(check-sat)
