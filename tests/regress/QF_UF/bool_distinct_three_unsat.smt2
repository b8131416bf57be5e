; expect: unsat
; Bool has two values: three distinct Booleans do not exist.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (distinct p q r))
(check-sat)
