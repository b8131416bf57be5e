; expect: unsat
; f(a) = a gives f(f(a)) = a.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(assert (= (f a) a))
(assert (not (= (f (f a)) a)))
(check-sat)
