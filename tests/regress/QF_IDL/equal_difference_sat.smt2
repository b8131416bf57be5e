; expect: sat
; x - y = 3 and y - z = 4 give x - z = 7.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (= (- x y) 3))
(assert (= (- y z) 4))
(assert (= (- x z) 7))
(check-sat)
