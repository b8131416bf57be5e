; expect: unsat
; Writes at 0, 1, 2 read back in order.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= b (store (store (store a 0 10) 1 11) 2 12)))
(assert (not (= (+ (select b 0) (select b 1) (select b 2)) 33)))
(check-sat)
