; expect: unsat
; i and i + 1 differ, so the write at i + 1 leaves a[i].
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (select (store a (+ i 1) 7) i) (select a i))))
(check-sat)
