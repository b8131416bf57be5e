; expect: unsat
; Equal images under f of two paths meet again under f.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(declare-fun d () U)
(assert (or (= (f a) b) (= (f a) c)))
(assert (= b d))
(assert (= c d))
(assert (not (= (f (f a)) (f d))))
(check-sat)
