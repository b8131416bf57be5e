; expect: unsat
; Three distinct values at indices in {0, 1} are impossible.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(assert (and (<= 0 i 1) (<= 0 j 1) (<= 0 k 1)))
(assert (distinct (select a i) (select a j) (select a k)))
(check-sat)
