; expect: unsat
; Every choice of the disjunction closes a negative cycle.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (<= (- x y) (- 2.0)))
(assert (or (<= (- y z) 0.0) (<= (- y x) 1.0)))
(assert (<= (- z x) 1.0))
(check-sat)
