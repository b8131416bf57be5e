; expect: sat
; Exact rationals: 1/1000000 is positive and below 1/999999.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= x (/ 1.0 1000000.0)))
(assert (> x 0.0))
(assert (< x (/ 1.0 999999.0)))
(check-sat)
