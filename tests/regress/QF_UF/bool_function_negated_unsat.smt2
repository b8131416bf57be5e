; expect: unsat
; A Boolean function of equal arguments cannot take opposite values.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun h (U) Bool)
(assert (= (h a) (not (h b))))
(assert (= a b))
(check-sat)
