; expect: unsat
; 7 is no sum of threes and fives.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (>= x 0))
(assert (>= y 0))
(assert (= (+ (* 3 x) (* 5 y)) 7))
(check-sat)
