; expect: unsat
; Shifting left by the width or more gives 0.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (bvuge y #x08))
(assert (not (= (bvshl x y) #x00)))
(check-sat)
