; expect: sat
; x < y < z < x + 2 holds over the reals.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (< x y))
(assert (< y z))
(assert (< z (+ x 2)))
(check-sat)
