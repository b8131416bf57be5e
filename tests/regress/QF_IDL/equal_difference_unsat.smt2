; expect: unsat
; x - y = 3 and y - z = 4 exclude x - z = 6.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (= (- x y) 3))
(assert (= (- y z) 4))
(assert (= (- x z) 6))
(check-sat)
