; expect: sat
; y = #xe makes y + 1 differ from 0.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= y #xe))
(assert (not (= (f (bvadd y #x1)) (f #x0))))
(check-sat)
