; expect: error: unrecognized text: é
; A character outside the symbol alphabet and not between bars is named
; whole in the error, not by its first byte, which alone is no text.
(set-logic QF_UF)
(declare-fun café () Bool)
(assert café)
(check-sat)
