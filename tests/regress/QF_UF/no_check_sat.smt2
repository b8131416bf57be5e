; expect: unsat
; A script without a check is answered as one check of its assertions.
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(assert (not p))
