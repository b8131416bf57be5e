; expect: sat
; 8 = 3 + 5.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (>= x 0))
(assert (>= y 0))
(assert (= (+ (* 3 x) (* 5 y)) 8))
(check-sat)
