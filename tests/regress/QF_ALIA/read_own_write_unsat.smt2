; expect: unsat
; Reading the index just written gives the written value.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (select (store a i 5) i) 5)))
(check-sat)
