; expect: sat
; Three distinct reals with pairwise differences within 1 exist.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (distinct x y z))
(assert (and (<= (- x y) 1.0) (<= (- y x) 1.0) (<= (- x z) 1.0) (<= (- z x) 1.0) (<= (- y z) 1.0) (<= (- z y) 1.0)))
(check-sat)
