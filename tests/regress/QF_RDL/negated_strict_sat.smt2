; expect: sat
; not (x - y < 2) is x - y >= 2, met at 2.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (not (< (- x y) 2.0)))
(assert (<= (- x y) 2.0))
(check-sat)
