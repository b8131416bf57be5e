; expect: unsat
; Zero extension keeps the value unsigned-below 16.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (bvuge ((_ zero_extend 4) x) #x10))
(check-sat)
