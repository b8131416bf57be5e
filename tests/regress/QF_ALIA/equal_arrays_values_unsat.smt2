; expect: unsat
; Equal arrays agree at every index, also one given by arithmetic.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= a b))
(assert (= j (+ i 2)))
(assert (not (= (select a (+ i 2)) (select b j))))
(check-sat)
