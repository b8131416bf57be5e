; expect: sat
; Three distinct values whose pairwise differences stay within 2 exist.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (distinct x y z))
(assert (and (<= (- x y) 2) (<= (- y x) 2) (<= (- x z) 2) (<= (- z x) 2) (<= (- y z) 2) (<= (- z y) 2)))
(check-sat)
