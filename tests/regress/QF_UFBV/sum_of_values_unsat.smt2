; expect: unsat
; f(x) + f(y) is even when x = y.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= x y))
(assert (= ((_ extract 0 0) (bvadd (f x) (f y))) #b1))
(check-sat)
