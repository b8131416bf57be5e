; expect: unsat
; No Boolean equals its negation.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (= p (not p)))
(check-sat)
