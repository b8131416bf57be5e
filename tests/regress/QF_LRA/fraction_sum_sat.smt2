; expect: sat
; 1/3 + 1/6 = 1/2.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= x (+ (/ 1.0 3.0) (/ 1.0 6.0))))
(assert (= (* 2.0 x) 1.0))
(check-sat)
