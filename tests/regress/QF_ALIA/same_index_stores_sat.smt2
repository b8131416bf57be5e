; expect: sat
; Writes of 1 and 2 at i and j do not commute when i = j.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (store (store a i 1) j 2) (store (store a j 2) i 1))))
(check-sat)
