; expect: sat
; Storing f(a[i]) at i leaves the array unchanged when f fixes a[i].
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (store a i (f (select a i))) a))
(check-sat)
