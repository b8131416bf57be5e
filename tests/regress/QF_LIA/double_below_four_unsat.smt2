; expect: unsat
; x > 1 gives 2x >= 4.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (> x 1))
(assert (< (* 2 x) 4))
(check-sat)
