; expect: sat
; options: random_seed=3 theory.la.enabled=false model_generation=true theory.arr.mode=0
; build: macos
; c is eliminated as a write over a row read at i, which has no value of its own; the row read of (store bb 0 c) at j = 0 is defined by cases as c. That definition stood for c's class, which took a constant array of its own (all 1) against the write's 0 at 0 (model refused).
(set-logic QF_AX)
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun e () Int)
(declare-fun i () Int)
(declare-fun bb () (Array Int (Array Int Int)))
(assert (or (= (select (store c k e) j) (select (select (store bb 0 c) j) j))
            (= ((as const (Array Int (Array Int Int))) ((as const (Array Int Int)) 0)) (store bb 0 (store b k 0)))))
(assert (= c (store (select bb i) 0 0)))
(check-sat)
