; expect: unsat
; x mod 4 (unsigned) = x & 3.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (not (= (bvurem x #x04) (bvand x #x03))))
(check-sat)
