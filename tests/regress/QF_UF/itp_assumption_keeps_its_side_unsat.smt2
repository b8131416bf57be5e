; expect: unsat
; Assuming p, which only A's formula names, once went through a label whose
; definition the current interpolation group (B's) took, and the
; interpolant of A named p (the unit test asks for it); here the assumption
; is asserted.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (or (not p) q))
(assert (or r (not q)))
(assert (not r))
(assert p)
(check-sat)
