; expect: sat
; x / 4 = 2 at x = 8.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (/ x 4.0) 2.0))
(assert (= x 8.0))
(check-sat)
