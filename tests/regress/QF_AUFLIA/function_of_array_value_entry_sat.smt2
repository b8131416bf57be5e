; expect: sat
; The model lists g over the value of (store a x k): that entry has the value of the application.
(set-logic QF_AUFLIA)
(declare-fun i () Int)
(declare-fun k () Int)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun a () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun g ((Array Int Int)) Int)
(assert (= (g (store a x k)) (select a 1)))
(assert (<= (select (ite (= y (ite (= x i) k y)) c a) i) x))
(check-sat)
