; expect: sat
; 9 is a square modulo 16 (3 * 3).
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= (bvmul x x) #x9))
(assert (not (= x #x3)))
(check-sat)
