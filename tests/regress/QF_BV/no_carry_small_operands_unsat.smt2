; expect: unsat
; Operands below 128 add without unsigned overflow.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (bvult x #x80))
(assert (bvult y #x80))
(assert (bvult (bvadd x y) x))
(check-sat)
