; expect: unsat
; 7 smod -2 takes the divisor's sign: it is -1, not 1.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= x #x7))
(assert (= (bvsmod x #xe) #x1))
(check-sat)
