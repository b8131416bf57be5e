; expect: unsat
; options: preprocessor.toplevel_propagation=false
; Four writes at the four rounding-mode constants link the two constant arrays
; across classes: the cell at nearest with ties away makes x and y equal.
(set-logic QF_ABVFP)
(declare-const x (_ FloatingPoint 3 4))
(declare-const y (_ FloatingPoint 3 4))
(declare-const v (_ FloatingPoint 3 4))
(declare-const a (Array RoundingMode (_ FloatingPoint 3 4)))
(declare-const b (Array RoundingMode (_ FloatingPoint 3 4)))
(declare-const c (Array RoundingMode (_ FloatingPoint 3 4)))
(assert (= a ((as const (Array RoundingMode (_ FloatingPoint 3 4))) x)))
(assert (= b ((as const (Array RoundingMode (_ FloatingPoint 3 4))) y)))
(assert (= c (store (store b RNE v) RTZ v)))
(assert (= a (store (store c RTP v) RTN v)))
(assert (not (= x y)))
(check-sat)
