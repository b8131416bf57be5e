; expect: unsat
; 3x = 1 makes x exactly 1/3.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (* 3.0 x) 1.0))
(assert (not (= x (/ 1.0 3.0))))
(check-sat)
