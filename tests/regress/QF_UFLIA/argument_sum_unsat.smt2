; expect: unsat
; x + y = 4 and x - y = 0 make x = y = 2.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (+ x y) 4))
(assert (= (- x y) 0))
(assert (not (= (f x) (f 2))))
(check-sat)
