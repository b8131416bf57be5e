; expect: sat
; f may map distinct elements to distinct images.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(assert (distinct (f a) (f b) (f c)))
(assert (= (f (f a)) a))
(check-sat)
