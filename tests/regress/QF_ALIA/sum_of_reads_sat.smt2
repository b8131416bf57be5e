; expect: sat
; Values of two reads add up as asked.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (+ (select a i) (select a j)) 10))
(assert (> (select a i) 7))
(check-sat)
