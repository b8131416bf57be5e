; expect: unsat
; (_ bv165 8) is #xa5.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= x (_ bv165 8)))
(assert (not (= x #xa5)))
(check-sat)
