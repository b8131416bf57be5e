; expect: sat
; A predicate true of one element and false of another separates them.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun P (U) Bool)
(assert (P a))
(assert (not (P b)))
(check-sat)
