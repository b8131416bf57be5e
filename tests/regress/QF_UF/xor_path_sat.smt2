; expect: sat
; p xor q and q xor r hold with p = r.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (xor p q))
(assert (xor q r))
(check-sat)
