; expect: sat
; Two equalities in a row do not force a third element equal.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(assert (= a b))
(assert (not (= b c)))
(check-sat)
