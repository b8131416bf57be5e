; expect: sat
; Equal results say nothing about the arguments.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun f (U) U)
(declare-fun a () U)
(declare-fun b () U)
(assert (= (f a) (f b)))
(assert (not (= a b)))
(check-sat)
