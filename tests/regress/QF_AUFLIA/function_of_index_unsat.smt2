; expect: unsat
; Writing at f(i) and reading at f(j) with i = j sees the write.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= i j))
(assert (not (= (select (store a (f i) 4) (f j)) 4)))
(check-sat)
