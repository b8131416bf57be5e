; expect: sat
; f(x) > f(y) holds for x != y.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (> (f x) (f y)))
(assert (= x (+ y 1)))
(check-sat)
