; expect: sat
; build: linux
; With x = 0, (mod y x) is not y - x * (div y x) = y: it is a value of its own.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (not (= y 0)))
(assert (not (= (- y (* (div y x) x)) (mod y x))))
(check-sat)
