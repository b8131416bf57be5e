; expect: unsat
; Two's complement: -x = ~x + 1.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (not (= (bvneg x) (bvadd (bvnot x) #x01))))
(check-sat)
