; expect: unsat
; f(x) > f(y) needs x != y.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (> (f x) (f y)))
(assert (= x y))
(check-sat)
