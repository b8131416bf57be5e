; expect: sat
; Three pairwise distinct integers fit into {0, 1, 2}.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (distinct x y z))
(assert (and (<= 0 x) (<= x 2) (<= 0 y) (<= y 2) (<= 0 z) (<= z 2)))
(check-sat)
