; expect: unsat
; Over the integers x - y < 1 and y - x < 1 make x = y.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (< (- x y) 1))
(assert (< (- y x) 1))
(assert (not (= x y)))
(check-sat)
