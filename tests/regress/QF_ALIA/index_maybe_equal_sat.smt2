; expect: sat
; i and j may be equal, so a write at j may change a[i].
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (select (store a j 7) i) (select a i))))
(check-sat)
