; expect: sat
; What stays after the pop of an incremental run (the C API test
; CApiRefusals.MeaninglessCallsAreRefusedWithAMessage gives the whole run: a
; pushed point holding (not p), a check assuming p answered unsat, the pop,
; the unsat assumptions asked before the next check). They listed p, which
; the assertions left after the pop admit; they must be refused until the
; next check.
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(check-sat)
