; expect: unsat
; x + y = 10 and x - y = 3 need x = 6.5.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (+ x y) 10))
(assert (= (- x y) 3))
(check-sat)
