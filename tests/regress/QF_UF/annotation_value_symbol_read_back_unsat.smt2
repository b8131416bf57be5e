; expect: unsat
; An annotation value that is one symbol is its name: |a b| was kept with its
; bars, and every print and read of an annotated term list added a pair.
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(assert (! (or p q) :named |p or q| :note |a b| :list (|a b| c)))
(assert (not |p or q|))
(assert (! (not p) :note plain))
(check-sat)
