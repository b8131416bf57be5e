; expect: error: symbol `a' already defined
; The declaration comes after a definition of the same name. Reading every
; later a as the definition would say unsat; the declared a may differ from 3.
(set-logic QF_LIA)
(define-fun a () Int 3)
(declare-const a Int)
(assert (not (= a 3)))
(check-sat)
