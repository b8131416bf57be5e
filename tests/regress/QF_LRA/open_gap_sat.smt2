; expect: sat
; Reals lie strictly between 2 and 3.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (> x 2.0))
(assert (< x 3.0))
(check-sat)
