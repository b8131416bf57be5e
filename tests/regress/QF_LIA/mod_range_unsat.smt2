; expect: unsat
; x mod 3 lies in 0..2.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (> (mod x 3) 2))
(check-sat)
