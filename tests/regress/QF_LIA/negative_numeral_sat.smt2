; expect: sat
; (- 5) is a negative numeral; x = -5 and its negation is 5.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= x (- 5)))
(assert (= (- x) 5))
(check-sat)
