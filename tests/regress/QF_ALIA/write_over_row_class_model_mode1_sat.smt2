; expect: sat
; options: theory.la.enabled=false theory.arr.mode=1 random_seed=2 theory.arr.lazy_lemmas=false model_generation=true
; b's class got its reads at a row read's term only: the write over b kept the
; base array there and disagreed with b outside the index written (model refused).
(set-logic QF_ALIA)
(define-fun z0 () (Array Int Int) ((as const (Array Int Int)) 0))
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun d () Int)
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun bb () (Array Int (Array Int Int)))
(declare-fun cc () (Array Int (Array Int Int)))
(assert (or (not (= (store bb 1 (store a j 1)) (store bb 0 b))) (not (= (store (store bb j c) 1 (select cc i)) (store (store aa j a) 0 b)))))
(assert (let ((Z ((as const (Array Int (Array Int Int))) z0))) (or (= (store aa 0 (store b j 1)) (store Z i (store a j 1)))
            (= Z (store (store aa 1 c) i (select aa j)))
            (= d 1))))
(assert (= c (store (select bb k) i 1)))
(check-sat)
