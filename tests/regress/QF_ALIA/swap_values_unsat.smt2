; expect: unsat
; After swapping a[i] and a[j] the value at j is the old a[i].
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= b (store (store a i (select a j)) j (select a i))))
(assert (not (= (select b j) (select a i))))
(check-sat)
