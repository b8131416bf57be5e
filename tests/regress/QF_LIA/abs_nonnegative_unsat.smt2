; expect: unsat
; abs is never negative.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (< (abs x) 0))
(check-sat)
