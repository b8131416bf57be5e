; expect: unsat
; Squares modulo 16 are 0, 1, 4 or 9, never 2.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= (bvmul x x) #x2))
(check-sat)
