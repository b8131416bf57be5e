; expect: unsat
; -7 div 2 is -4, not the truncated -3.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= x (- 7)))
(assert (= (div x 2) (- 3)))
(check-sat)
