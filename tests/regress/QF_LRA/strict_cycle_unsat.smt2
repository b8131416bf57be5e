; expect: unsat
; x < y < x is impossible.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (< x y))
(assert (< y x))
(check-sat)
