; expect: sat
; f maps reads at two indices apart.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (f (select a i)) (f (select a j)))))
(assert (= (select a i) (+ (select a j) 1)))
(check-sat)
