; expect: sat
; bvcomp gives #b1 for equal arguments.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= (bvcomp x y) #b1))
(assert (= x #x2a))
(assert (= y #x2a))
(check-sat)
