; expect: sat
; Two distinct Booleans exist.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (distinct p q))
(check-sat)
