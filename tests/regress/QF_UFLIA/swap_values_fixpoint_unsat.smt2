; expect: unsat
; f(f(x)) = x + 1 and f(x) = x give x = x + 1.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (f (f x)) (+ x 1)))
(assert (= (f x) x))
(check-sat)
