; expect: unsat
; Four values in 0..2 sum to at most 8.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(declare-fun w () Int)
(assert (and (<= 0 x 2) (<= 0 y 2) (<= 0 z 2) (<= 0 w 2)))
(assert (>= (+ x y z w) 9))
(check-sat)
