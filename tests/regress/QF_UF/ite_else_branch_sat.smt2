; expect: sat
; An ite term can take its else branch.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun p () Bool)
(assert (= (ite p a b) c))
(assert (not (= c a)))
(check-sat)
