; expect: unsat
; P(x) with x pinned to 2 and not P(2) conflict.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun P (Int) Bool)
(assert (P x))
(assert (not (P 2)))
(assert (>= x 2))
(assert (<= x 2))
(check-sat)
