; expect: unsat
; f(1) = 5 with x = 1 puts f(x) above 4.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (f 1) 5))
(assert (= x 1))
(assert (< (f x) 5))
(check-sat)
