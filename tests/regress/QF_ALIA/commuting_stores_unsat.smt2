; expect: unsat
; Writes at i and i + 1 commute.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (store (store a i 1) (+ i 1) 2) (store (store a (+ i 1) 2) i 1))))
(check-sat)
