; expect: unsat
; p implies q implies r, p and not r conflict.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (=> p q))
(assert (=> q r))
(assert p)
(assert (not r))
(check-sat)
