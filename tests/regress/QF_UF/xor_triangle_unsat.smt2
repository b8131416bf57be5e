; expect: unsat
; p xor q, q xor r and p xor r cannot all hold.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (xor p q))
(assert (xor q r))
(assert (xor p r))
(check-sat)
