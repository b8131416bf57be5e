; expect: sat
; A sorted prefix exists.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (<= (select a 0) (select a 1)))
(assert (<= (select a 1) (select a 2)))
(assert (< (select a 0) (select a 2)))
(check-sat)
