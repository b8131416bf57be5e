; expect: unsat
; An absolute value written with ite is never negative.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= y (ite (> x 0) x (- x))))
(assert (< y 0))
(check-sat)
