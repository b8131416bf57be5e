; expect: sat
; options: theory.arr.mode=1 model_generation=true
; g is applied to (store a x k), whose value the model writes with two writes
; at one index. g over that value, written so or otherwise, took a free value,
; not the one of (g (store a x k)) (a refuted model entry).
(set-logic QF_AUFLIA)
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun bb () (Array Int (Array Int Int)))
(declare-fun f (Int) Int)
(declare-fun g ((Array Int Int)) Int)
(assert (or (= 1 1) (= (store (store (ite (= i 1) bb bb) (select c j) (ite (= 0 y) a b)) (ite (= x (select b k)) (f k) (f k)) (select ((as const (Array Int (Array Int Int))) b) (f i))) ((as const (Array Int (Array Int Int))) c))))
(assert (= (g (store a x k)) (select a (ite (= c c) (- 1) i))))
(assert (not (<= (select (ite (= y (ite (= x i) k y)) (ite (<= y 2) c b) a) (select (ite (= 1 x) c a) (ite (= 1 i) k i))) (ite (= bb ((as const (Array Int (Array Int Int))) (store a i x))) x (ite (= (store aa x a) (store bb x b)) (+ j k) (+ i x))))))
(assert (<= y (+ 1 (- 1))))
(assert (= b (select ((as const (Array Int (Array Int Int))) (select bb k)) (select c (+ j 2)))))
(check-sat)
