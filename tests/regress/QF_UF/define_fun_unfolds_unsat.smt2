; expect: unsat
; A defined function is its body.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(define-fun twice ((x U)) U (f (f x)))
(assert (not (= (twice a) (f (f a)))))
(check-sat)
