; expect: sat
; Arrays that differ somewhere differ at some index.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= a b)))
(assert (= (select a 0) (select b 0)))
(assert (= (select a 1) (select b 1)))
(check-sat)
