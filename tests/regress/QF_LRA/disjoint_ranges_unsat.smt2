; expect: unsat
; x < 0 or x > 10 excludes [1, 9].
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (or (< x 0.0) (> x 10.0)))
(assert (>= x 1.0))
(assert (<= x 9.0))
(check-sat)
