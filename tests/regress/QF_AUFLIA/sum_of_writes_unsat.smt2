; expect: unsat
; Reads of writes of f-values at distinct constants.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (f 0) 2))
(assert (= (f 1) 3))
(assert (= b (store (store a 0 (f 0)) 1 (f 1))))
(assert (not (= (+ (select b 0) (select b 1)) 5)))
(check-sat)
