; expect: unsat
; x = -5 is not greater than -5.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= x (- 5)))
(assert (> x (- 5)))
(check-sat)
