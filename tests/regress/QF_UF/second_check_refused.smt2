; expect: error: line 7: check-sat after the check-sat of line 6
; Two checks ask two questions; the program answers one.
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(check-sat)
(check-sat)
