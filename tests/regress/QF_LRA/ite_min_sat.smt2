; expect: sat
; min(x, y) written with ite is at most both.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun m () Real)
(assert (= m (ite (< x y) x y)))
(assert (= m 2.5))
(assert (> x 3.0))
(check-sat)
