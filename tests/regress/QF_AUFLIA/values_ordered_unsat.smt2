; expect: unsat
; a[i] < f(a[i]) and f(a[j]) < a[j] with i = j conflict.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (< (select a i) (f (select a i))))
(assert (< (f (select a j)) (select a j)))
(assert (= i j))
(check-sat)
