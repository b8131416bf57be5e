; expect: sat
; Signed remainder takes the dividend's sign: -7 srem 2 = -1, -7 smod 2 = 1.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= x #x9))
(assert (= (bvsrem x #x2) #xf))
(assert (= (bvsmod x #x2) #x1))
(check-sat)
