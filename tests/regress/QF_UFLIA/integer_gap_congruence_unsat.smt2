; expect: unsat
; 0 < x - y < 2 over the integers gives x = y + 1.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (< 0 (- x y)))
(assert (< (- x y) 2))
(assert (not (= (f x) (f (+ y 1)))))
(check-sat)
