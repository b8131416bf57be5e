; expect: unsat
; Equal arguments to g give equal values.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun g (Real Real) Real)
(assert (= (g x (f x)) 1.5))
(assert (= (g y (f y)) 2.5))
(assert (<= x y))
(assert (>= x y))
(check-sat)
