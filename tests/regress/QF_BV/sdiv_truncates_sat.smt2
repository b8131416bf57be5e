; expect: sat
; Signed division truncates: -7 sdiv 2 = -3.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= x #x9))
(assert (= (bvsdiv x #x2) #xd))
(check-sat)
