; expect: unknown-ok
; Arrays over rounding modes that agree at the four mode constants may still
; differ at nearest with ties away. The extensionality witness was taken for
; one of the four modes (unsat).
(set-info :status sat)
(set-logic QF_ABVFP)
(declare-const a (Array RoundingMode (_ BitVec 2)))
(declare-const b (Array RoundingMode (_ BitVec 2)))
(assert (= (select a RNE) (select b RNE)))
(assert (= (select a RTZ) (select b RTZ)))
(assert (= (select a RTP) (select b RTP)))
(assert (= (select a RTN) (select b RTN)))
(assert (not (= a b)))
(check-sat)
