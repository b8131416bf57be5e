; expect: unsat
; x + x = x << 1.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (not (= (bvadd x x) (bvshl x #x01))))
(check-sat)
