; expect: sat
; A binary function need not be symmetric.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun g (U U) U)
(assert (not (= (g a b) (g b a))))
(check-sat)
