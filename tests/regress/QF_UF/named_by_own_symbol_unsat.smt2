; expect: unsat
; A constant named by its own symbol: the name means that constant already.
; The named-list writer writes a list naming p "p" so, and the reader
; refused it ("symbol `p' already defined").
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(assert (! p :named p))
(assert (! (=> p q) :named r))
(assert (! p :named p))
(assert (not q))
(check-sat)
