; expect: unsat
; y = x + 1 makes f(x + 1) and f(y) the same application.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= y (+ x 1)))
(assert (not (= (f (+ x 1)) (f y))))
(check-sat)
