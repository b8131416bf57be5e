; expect: unknown-ok
; options: theory.fp.mode=2
; RoundingMode has five values: r may be nearest-ties-away (RNA), which the
; back ends do not model, so never unsat (this answered unsat).
(set-info :status sat)
(set-logic QF_FP)
(declare-fun r () RoundingMode)
(assert (not (= r RNE)))
(assert (not (= r RTZ)))
(assert (not (= r RTP)))
(assert (not (= r RTN)))
(check-sat)
