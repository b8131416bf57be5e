; expect: unsat
; Decimal 0.1 is exact: ten of them make 1.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= x 0.1))
(assert (not (= (* 10.0 x) 1.0)))
(check-sat)
