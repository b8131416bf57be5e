; expect: sat
; options: theory.arr.mode=0 theory.arr.enable_ext_polarity=false theory.interface_eq_policy=3 dpll.preprocessor.mode=1
; With interface equalities off, a read-over-write lemma held through an
; index equality true in arithmetic only: EUF kept the indices apart, and
; the engine gave the same lemma at every complete check (no answer).
(set-info :status sat)
(set-logic QF_ALIA)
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
(assert (or (not (= (ite (<= k 2) aa aa) (store bb 1 b))) (not (= bb (ite (<= y (select c y)) (store aa (- 1) c) (ite (= i i) bb bb)))) (not (= x y))))
(assert (or (= (select (store c j j) k) (select (ite (= (ite (= i i) 5 5) (+ i i)) (store a i k) ((as const (Array Int Int)) k)) j)) (= bb (store bb (select a (select a 0)) (ite (<= x k) c (store b 5 k))))))
(assert (or (not (= c a)) (= b ((as const (Array Int Int)) 2)) (= (store (store bb (+ x x) (select aa i)) (+ (select c y) y) (store (select bb x) x y)) (store (ite (= (store aa k b) aa) bb bb) (+ (+ j 1) (select c 5)) (select ((as const (Array Int (Array Int Int))) b) (+ (- 1) 0))))))
(assert (= (select (store bb j b) (+ y x)) (select (store aa j b) (+ y x))))
(assert (not (= ((as const (Array Int (Array Int Int))) b) (ite (= (store b i x) (select aa 1)) ((as const (Array Int (Array Int Int))) a) aa))))
(check-sat)
