; expect: unsat
; not (x - y <= 2) is x - y >= 3 over the integers.
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (not (<= (- x y) 2)))
(assert (< (- x y) 3))
(check-sat)
