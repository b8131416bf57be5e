; expect: sat
; Sign extension copies the top bit: #x8 becomes #xf8.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= x #x8))
(assert (= ((_ sign_extend 4) x) #xf8))
(check-sat)
