; expect: unsat
; 1 <= x <= 1 leaves only x = 1.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (>= x 1.0))
(assert (<= x 1.0))
(assert (not (= x 1.0)))
(check-sat)
