; expect: unsat
; x < y < z forces z >= x + 2 over the integers.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (< x y))
(assert (< y z))
(assert (< z (+ x 2)))
(check-sat)
