; expect: unsat
; x - y <= 2 and y - z <= 3 exclude x - z = 6.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (<= (- x y) 2))
(assert (<= (- y z) 3))
(assert (= (- x z) 6))
(check-sat)
