; expect: sat
; x != y with both in [0, 1] holds.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (not (= x y)))
(assert (<= 0.0 x 1.0))
(assert (<= 0.0 y 1.0))
(check-sat)
