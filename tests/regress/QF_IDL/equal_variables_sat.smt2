; expect: sat
; x = y satisfies x - y <= 0 and y - x <= 0.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (= x y))
(assert (<= (- x y) 0))
(assert (<= (- y x) 0))
(check-sat)
