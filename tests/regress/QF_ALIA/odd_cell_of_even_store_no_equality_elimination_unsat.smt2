; expect: unsat
; options: theory.la.laz_equality_elimination=false
; b is the constant 1 and a write of 2(x + y) at 0, so 2(x + y) = 1. With
; equality elimination off the split atom 2x + 2y >= 1 of the cell's equality
; is never tightened by its gcd; the cut from it was refused as infeasible by
; itself and branching on x or y walked along 2x + 2y = 1 for ever.
(set-logic QF_ALIA)
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= ((as const (Array Int Int)) 1) b))
(assert (= b (store c 0 (* (+ x y) 2))))
(check-sat)
