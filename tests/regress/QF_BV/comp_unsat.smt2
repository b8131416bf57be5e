; expect: unsat
; bvcomp gives #b0 only for different arguments.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= (bvcomp x y) #b0))
(assert (= x y))
(check-sat)
