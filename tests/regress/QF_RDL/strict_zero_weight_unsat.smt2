; expect: unsat
; Strict edges around a cycle of weight 0 are not.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (< (- x y) 1))
(assert (< (- y z) 0))
(assert (< (- z x) (- 1)))
(check-sat)
