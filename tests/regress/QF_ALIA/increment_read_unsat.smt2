; expect: unsat
; After storing a[i] + 1 at i the value went up by one.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= b (store a i (+ (select a i) 1))))
(assert (not (= (select b i) (+ (select a i) 1))))
(check-sat)
