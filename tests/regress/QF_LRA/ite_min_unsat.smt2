; expect: unsat
; min(x, y) is never above x.
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun m () Real)
(assert (= m (ite (< x y) x y)))
(assert (> m x))
(check-sat)
