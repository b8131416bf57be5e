; expect: unsat
; x = y + 1, y = z + 1, z = x + 1 sum to 0 = 3.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (= x (+ y 1)))
(assert (= y (+ z 1)))
(assert (= z (+ x 1)))
(check-sat)
