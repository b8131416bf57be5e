; expect: unsat
; Congruence: f applied to equal arguments gives equal results.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun f (U) U)
(declare-fun a () U)
(declare-fun b () U)
(assert (= a b))
(assert (not (= (f a) (f b))))
(check-sat)
