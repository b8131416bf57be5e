; expect: sat
; #b literals and #x literals denote the same values.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= x #b10100101))
(assert (= x #xa5))
(check-sat)
