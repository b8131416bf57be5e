; expect: unsat
; Storing a[i] + 1 back at i cannot give the same array.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (store a i (+ (select a i) 1)) a))
(check-sat)
