; expect: unsat
; (- 6 2 3) is 1, not 7.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (= (- x y z) 7.0))
(assert (= x 6.0))
(assert (= y 2.0))
(assert (= z 3.0))
(check-sat)
