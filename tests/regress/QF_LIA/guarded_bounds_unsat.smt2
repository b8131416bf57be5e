; expect: unsat
; Either branch of p bounds x away from 3.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun p () Bool)
(assert (=> p (> x 5)))
(assert (=> (not p) (< x 0)))
(assert (= x 3))
(check-sat)
