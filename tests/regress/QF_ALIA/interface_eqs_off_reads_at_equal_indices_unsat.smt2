; expect: unsat
; options: theory.arr.mode=0 theory.interface_eq_policy=3
; With interface equalities off, x = y = 0 in arithmetic stayed apart in EUF,
; and the two reads with it: the answer was unknown.
(set-info :status unsat)
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (select a x) 1))
(assert (= (select a y) 2))
(assert (>= x 0))
(assert (>= y 0))
(assert (<= (+ x y) 0))
(check-sat)
