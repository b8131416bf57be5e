; expect: unsat
; Swapping two entries keeps their sum.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= b (store (store a i (select a j)) j (select a i))))
(assert (not (= (+ (select b i) (select b j)) (+ (select a i) (select a j)))))
(check-sat)
