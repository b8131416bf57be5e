; expect: sat
; f(x) = x + 1 and f(x + 1) = x describe a swap.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (f x) (+ x 1)))
(assert (= (f (+ x 1)) x))
(check-sat)
