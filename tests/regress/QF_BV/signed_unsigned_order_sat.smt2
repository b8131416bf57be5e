; expect: sat
; #x80 is unsigned-above but signed-below #x01.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= x #x80))
(assert (bvugt x #x01))
(assert (bvslt x #x01))
(check-sat)
