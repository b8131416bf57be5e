; expect: unsat
; Storing a[i] + 1 at i changes the array.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (store a i (+ (select a i) 1)) a))
(check-sat)
