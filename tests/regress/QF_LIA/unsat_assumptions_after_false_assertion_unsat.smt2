; expect: unsat
; The assertions are false once read, so a check answers without a search.
; Through the C API, after an earlier check under an assumption that was
; unsat, such a plain check listed that assumption as its unsat assumption;
; the environment test reads them, the example program the answer.
(set-logic QF_LIA)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun x () Int)
(assert p)
(assert (> x 2))
(assert (and q (not q)))
(check-sat)
(get-unsat-assumptions)
