; expect: error: sort S already defined
; Reading S as its earlier definition Bool would say unsat; three distinct
; constants of a declared sort are sat.
(set-logic QF_UF)
(define-sort S () Bool)
(declare-sort S 0)
(declare-const a S)
(declare-const b S)
(declare-const c S)
(assert (distinct a b c))
(check-sat)
