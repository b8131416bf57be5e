; expect: unsat
; Congruence on both arguments of a binary function.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun d () U)
(declare-fun g (U U) U)
(assert (= a c))
(assert (= b d))
(assert (not (= (g a b) (g c d))))
(check-sat)
