; expect: unsat
; A predicate gives equal arguments equal truth values.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun P (U) Bool)
(assert (P a))
(assert (not (P b)))
(assert (= a b))
(check-sat)
