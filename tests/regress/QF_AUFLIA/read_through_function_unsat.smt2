; expect: unsat
; f of a value read back from a write is f of the written value.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (f (select (store a i 3) i)) (f 3))))
(check-sat)
