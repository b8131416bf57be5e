; expect: unsat
; Distinct images need distinct arguments.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(assert (distinct (f a) (f b)))
(assert (= a b))
(check-sat)
