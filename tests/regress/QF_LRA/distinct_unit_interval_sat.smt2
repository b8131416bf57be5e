; expect: sat
; Three distinct reals fit into [0, 1].
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (distinct x y z))
(assert (and (<= 0.0 x) (<= x 1.0) (<= 0.0 y) (<= y 1.0) (<= 0.0 z) (<= z 1.0)))
(check-sat)
