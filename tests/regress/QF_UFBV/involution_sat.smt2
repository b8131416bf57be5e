; expect: sat
; f can swap 0 and 1.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= (f #x0) #x1))
(assert (= (f #x1) #x0))
(assert (= (f (f x)) x))
(check-sat)
