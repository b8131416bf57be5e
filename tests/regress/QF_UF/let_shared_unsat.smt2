; expect: unsat
; A let name stands for its term.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(assert (let ((x (f a))) (not (= x (f a)))))
(check-sat)
