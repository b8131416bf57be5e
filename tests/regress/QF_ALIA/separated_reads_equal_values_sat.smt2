; expect: sat
; options: random_seed=5
; A read the array reasoning keeps apart from another (a = (store a j v) false) while the arithmetic
; gives both the same value, the two at no common argument position: the pair must still be
; an interface equality, else the model makes a = (store a j v) true ("Invalid model").
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun d () Int)
(declare-fun e () Int)
(assert (not (= b (store b j (ite (<= e j) 0 e)))))
(assert (or (= (store ((as const (Array Int Int)) 0) j (* 2 e)) (store c k (- 2))) (= (+ (* 2 (select (store ((as const (Array Int Int)) 0) j (- 1)) 0)) (* (- 1) (ite (<= d k) d (- 1)))) 0)))
(assert (or (= d (select (store b (+ k 1) (- 1)) (select b (- 3)))) (= (select (store (store a 0 e) i d) 0) (ite (<= 0 k) (select b j) d)) (= (select (store c 0 1) i) 0)))
(assert (not (= ((as const (Array Int Int)) 2) (store (store b j (- 1)) 2 0))))
(check-sat)
