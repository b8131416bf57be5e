; expect: error: line 8: reset-assertions
; The reader's conjunction after reset-assertions is of the later assertions
; (it was of every assertion read, unsat here); the example program still
; answers only scripts of one check, and refuses this one before reading it.
(set-logic QF_UF)
(declare-fun p () Bool)
(assert (not p))
(reset-assertions)
(assert p)
(check-sat)
