; expect: unsat
; No value is unsigned-below 0.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (bvult x #x00))
(check-sat)
