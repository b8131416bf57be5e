; expect: sat
; 3x + 6y = 9 is solved by x = y = 1.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (+ (* 3 x) (* 6 y)) 9))
(check-sat)
