; expect: unsat
; 2x + 4y is even, never 7.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (+ (* 2 x) (* 4 y)) 7))
(check-sat)
