; expect: unsat
; x <= y and y <= x give x = y.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (<= x y))
(assert (<= y x))
(assert (not (= x y)))
(check-sat)
