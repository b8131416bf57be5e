; expect: unsat
; f(y) = x and f(y) = y give x = y, against x = y + 1.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (f x) y))
(assert (= (f y) x))
(assert (= x (+ y 1)))
(assert (= (f y) y))
(check-sat)
