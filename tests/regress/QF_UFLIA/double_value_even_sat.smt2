; expect: sat
; f(x) + f(y) = 2 with x = y holds with f(x) = 1.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (+ (f x) (f y)) 2))
(assert (= x y))
(check-sat)
