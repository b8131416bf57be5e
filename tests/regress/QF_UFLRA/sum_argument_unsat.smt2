; expect: unsat
; x + y = 2 and x - y = 0 make x = 1.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (+ x y) 2.0))
(assert (= (- x y) 0.0))
(assert (not (= (f x) (f 1.0))))
(check-sat)
