; expect: sat
; x >= 3 and x <= 3 leave x = 3.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (>= x 3))
(assert (<= x 3))
(check-sat)
