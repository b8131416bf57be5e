; expect: error: line 8: assert after the check-sat of line 7
; The check comes before the contradicting assert, so the script's answer is
; sat; all assertions together would be unsat.
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(check-sat)
(assert (not p))
