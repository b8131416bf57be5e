; expect: unsat
; Only 0 and #x80 are their own negation.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= x (bvneg x)))
(assert (not (= x #x00)))
(assert (not (= x #x80)))
(check-sat)
