; expect: sat
; One choice of the disjunction keeps the cycle positive.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (<= (- x y) (- 2)))
(assert (or (<= (- y z) 1) (<= (- y x) 1)))
(assert (<= (- z x) 1))
(check-sat)
