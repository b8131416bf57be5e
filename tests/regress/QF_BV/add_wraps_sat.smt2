; expect: sat
; Addition wraps around: #xff + 1 = 0.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= x #xff))
(assert (= (bvadd x #x01) #x00))
(check-sat)
