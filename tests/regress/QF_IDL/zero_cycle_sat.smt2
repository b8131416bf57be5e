; expect: sat
; A cycle of weight 0 is satisfied by equal values.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (<= (- x y) 0))
(assert (<= (- y z) 0))
(assert (<= (- z x) 0))
(check-sat)
