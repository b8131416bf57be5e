; expect: sat
; An unsigned overflow makes the sum smaller than an operand.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (bvult (bvadd x y) x))
(check-sat)
