; expect: unsat
; x + y = 10 and x - y = 3 fix x = 6.5.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (+ x y) 10.0))
(assert (= (- x y) 3.0))
(assert (not (= x 6.5)))
(check-sat)
