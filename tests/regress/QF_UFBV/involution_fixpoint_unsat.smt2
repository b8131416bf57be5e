; expect: unsat
; f(f(x)) = x + 1 with f(x) = x gives x = x + 1.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= (f (f x)) (bvadd x #x1)))
(assert (= (f x) x))
(check-sat)
