; expect: sat
; x = -x holds for 0 and #x80.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= x (bvneg x)))
(assert (not (= x #x00)))
(check-sat)
