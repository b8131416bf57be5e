; expect: sat
; repeat 2 of #xa is #xaa.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= x #xa))
(assert (= ((_ repeat 2) x) #xaa))
(check-sat)
