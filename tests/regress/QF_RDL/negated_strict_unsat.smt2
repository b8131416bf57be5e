; expect: unsat
; not (x - y < 2) excludes x - y < 2.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (not (< (- x y) 2.0)))
(assert (< (- x y) 1.5))
(check-sat)
