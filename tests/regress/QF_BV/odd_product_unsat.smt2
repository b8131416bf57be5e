; expect: unsat
; A product of two odd numbers is odd.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= ((_ extract 0 0) x) #b1))
(assert (= ((_ extract 0 0) y) #b1))
(assert (= ((_ extract 0 0) (bvmul x y)) #b0))
(check-sat)
