; expect: sat
; f^2(a) = a and f^4(a) = a leave f(a) free to differ from a.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(assert (= (f (f a)) a))
(assert (= (f (f (f (f a)))) a))
(assert (not (= (f a) a)))
(check-sat)
