; expect: error: line 6: push
; Backtrack points change what each check sees.
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(push 1)
(assert (not p))
(pop 1)
(check-sat)
