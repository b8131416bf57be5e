; expect: sat
; -1 mod 5 = 4.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (mod x 5) 4))
(assert (= x (- 1)))
(check-sat)
