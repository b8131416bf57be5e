; expect: unsat
; x in {1, 2} makes f(x) equal to f(1) or f(2).
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (<= 1 x))
(assert (<= x 2))
(assert (not (= (f x) (f 1))))
(assert (not (= (f x) (f 2))))
(check-sat)
