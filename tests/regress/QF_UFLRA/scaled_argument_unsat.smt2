; expect: unsat
; 2x = 1 makes f(x) and f(0.5) the same application.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* 2.0 x) 1.0))
(assert (not (= (f x) (f 0.5))))
(check-sat)
