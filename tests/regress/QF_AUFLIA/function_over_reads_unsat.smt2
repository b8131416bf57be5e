; expect: unsat
; Reads at equal indices are equal and so are their images.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (f (select a i)) (f (select a j)))))
(assert (<= i j))
(assert (<= j i))
(check-sat)
