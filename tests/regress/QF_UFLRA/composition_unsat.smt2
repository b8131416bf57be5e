; expect: unsat
; f(x) = y, f(y) = x and x = y make f(x) = x.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (f x) y))
(assert (= (f y) x))
(assert (= x y))
(assert (not (= (f x) x)))
(check-sat)
