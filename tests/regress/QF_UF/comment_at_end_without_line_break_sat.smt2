; expect: sat
; A script may end in a comment without a line break: it was refused with
; "unrecognized text: ;".
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(check-sat) ; the last line has no line break