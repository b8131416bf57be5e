; expect: unsat
; x xor x is 0 for every x.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (not (= (f (bvxor x x)) (f #x0))))
(check-sat)
