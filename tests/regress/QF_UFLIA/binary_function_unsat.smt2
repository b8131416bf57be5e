; expect: unsat
; g(x, y) = g(y, x) holds when x = y.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun g (Int Int) Int)
(assert (>= x y))
(assert (>= y x))
(assert (not (= (g x y) (g y x))))
(check-sat)
