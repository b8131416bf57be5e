; expect: sat
; x + y = 10 and x - y = 4 give x = 7, y = 3.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (+ x y) 10))
(assert (= (- x y) 4))
(check-sat)
