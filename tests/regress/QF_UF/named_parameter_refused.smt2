; expect: error: name `foo' is given to a term over the parameters of a definition
; A name inside a definition for a term over its parameter would stand for
; whatever argument a later application passes; read as a plain name it made
; this satisfiable script unsat.
(set-logic QF_UF)
(define-fun f ((x Bool)) Bool (! x :named foo))
(define-fun g ((y Bool)) Bool (and y (not foo)))
(declare-fun p () Bool)
(assert (g p))
(check-sat)
