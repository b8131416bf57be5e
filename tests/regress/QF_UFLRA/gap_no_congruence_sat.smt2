; expect: sat
; 0 < x - y < 2 does not force x = y + 1 over the reals.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (< 0.0 (- x y)))
(assert (< (- x y) 2.0))
(assert (not (= (f x) (f (+ y 1.0)))))
(check-sat)
