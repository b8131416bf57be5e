; expect: sat
; x - y > 0 and x - y < 1 hold over the reals.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (> (- x y) 0))
(assert (< (- x y) 1))
(check-sat)
