; expect: unsat
; i = j + 1 makes a write at j + 1 visible at i.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= i (+ j 1)))
(assert (not (= (select (store a (+ j 1) (f j)) i) (f j))))
(check-sat)
