; expect: unsat
; Two reads at one index add up to an even number.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (+ (select a i) (select a j)) 9))
(assert (= i j))
(check-sat)
