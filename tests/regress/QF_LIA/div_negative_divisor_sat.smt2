; expect: sat
; -7 div -2 = 4 with remainder 1.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= x (- 7)))
(assert (= (div x (- 2)) 4))
(assert (= (mod x (- 2)) 1))
(check-sat)
