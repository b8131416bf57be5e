; expect: sat
; options: random_seed=5
; (select b j) sits only in equalities with an if-then-else, so the
; arithmetic does not constrain it, yet the array model took its value (0)
; from there, the value of d, which EUF keeps apart from it: b came out as
; the constant array 0 and the model was refused ("Invalid model").
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun d () Int)
(declare-fun e () Int)
(assert (not (= j k)))
(assert (or (= (store (store a (- 3) 0) k (select c j)) (store ((as const (Array Int Int)) 2) 0 1)) (not (= b (store b j (ite (<= e j) 0 e))))))
(assert (= (select (store (store a 0 e) i d) 0) (ite (<= 0 k) (select b j) d)))
(check-sat)
