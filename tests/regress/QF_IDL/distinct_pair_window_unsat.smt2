; expect: unsat
; Three distinct values whose pairwise differences stay within 1 do not exist.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (distinct x y z))
(assert (and (<= (- x y) 1) (<= (- y x) 1) (<= (- x z) 1) (<= (- z x) 1) (<= (- y z) 1) (<= (- z y) 1)))
(check-sat)
