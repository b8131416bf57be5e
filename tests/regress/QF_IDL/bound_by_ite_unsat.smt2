; expect: unsat
; Both branches of a Boolean choice put x - y above 4.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(declare-fun p () Bool)
(assert (ite p (>= (- x y) 5) (>= (- x y) 7)))
(assert (<= (- x y) 4))
(check-sat)
