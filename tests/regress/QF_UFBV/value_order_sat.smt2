; expect: sat
; f(x) <u f(y) holds for x != y.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (bvult (f x) (f y)))
(check-sat)
