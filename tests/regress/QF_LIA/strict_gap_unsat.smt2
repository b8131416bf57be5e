; expect: unsat
; No integer lies strictly between 2 and 3.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (> x 2))
(assert (< x 3))
(check-sat)
