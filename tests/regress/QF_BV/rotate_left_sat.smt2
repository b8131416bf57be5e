; expect: sat
; Rotating #x81 left by one gives #x03.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= x #x81))
(assert (= ((_ rotate_left 1) x) #x03))
(check-sat)
