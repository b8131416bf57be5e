; expect: unsat
; -x >= 3 means x <= -3.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (>= (- x) 3.0))
(assert (>= x (- 2.0)))
(check-sat)
