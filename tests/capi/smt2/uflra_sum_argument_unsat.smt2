; f of a sum equals f of its value: the linear model equates the two
; arguments, which EUF alone never does.
(set-logic QF_UFLRA)
(set-info :status unsat)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (not (= (f (+ x y)) (f 6.0))))
(assert (= x 2.0))
(assert (= y 4.0))
(check-sat)
