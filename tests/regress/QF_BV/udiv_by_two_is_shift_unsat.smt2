; expect: unsat
; x / 2 (unsigned) = x >> 1.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (not (= (bvudiv x #x02) (bvlshr x #x01))))
(check-sat)
