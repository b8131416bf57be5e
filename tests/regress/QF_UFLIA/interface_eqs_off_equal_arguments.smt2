; expect: unsat
; options: theory.interface_eq_policy=3
; With interface equalities off nothing joined arithmetic's x = y = 0 to
; EUF's (f x) and (f y) apart: that assignment answered sat, later unknown.
(set-info :status unsat)
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-const x Int)
(declare-const y Int)
(assert (= (f x) 1))
(assert (= (f y) 2))
(assert (>= x 0))
(assert (>= y 0))
(assert (<= (+ x y) 0))
(check-sat)
