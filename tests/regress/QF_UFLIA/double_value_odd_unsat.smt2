; expect: unsat
; f(x) + f(y) = 1 with x = y makes 2 f(x) = 1.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (+ (f x) (f y)) 1))
(assert (= x y))
(check-sat)
