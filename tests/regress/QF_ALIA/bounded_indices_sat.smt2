; expect: sat
; Three distinct values fit at indices in {0, 1, 2}.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(assert (and (<= 0 i 2) (<= 0 j 2) (<= 0 k 2)))
(assert (distinct (select a i) (select a j) (select a k)))
(check-sat)
