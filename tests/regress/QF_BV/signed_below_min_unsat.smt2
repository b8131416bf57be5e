; expect: unsat
; No value is signed-below #x80.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (bvslt x #x80))
(check-sat)
