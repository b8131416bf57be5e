; expect: sat
; x - y = 3 and y - z = 4 give x - z = 7.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (= (- x y) 3))
(assert (= (- y z) 4))
(assert (= (- x z) 7))
(check-sat)
