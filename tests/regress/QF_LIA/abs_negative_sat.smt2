; expect: sat
; abs(x) = 3 holds for x = -3.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (abs x) 3))
(assert (< x 0))
(check-sat)
