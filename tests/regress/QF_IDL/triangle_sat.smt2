; expect: sat
; Triangle inequality: x - z <= 5 follows from x - y <= 2 and y - z <= 3 and is tight.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (<= (- x y) 2))
(assert (<= (- y z) 3))
(assert (= (- x z) 5))
(check-sat)
