; expect: sat
; An uninterpreted sort has as many elements as needed.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(assert (distinct a b c))
(check-sat)
