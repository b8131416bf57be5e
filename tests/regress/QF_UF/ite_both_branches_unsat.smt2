; expect: unsat
; An ite term equals one of its branches.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun p () Bool)
(assert (= (ite p a b) c))
(assert (not (= c a)))
(assert (not (= c b)))
(check-sat)
