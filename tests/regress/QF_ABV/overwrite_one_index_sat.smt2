; expect: sat
; Writing one of two indices leaves the other from the old arrays.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 1) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 1) (_ BitVec 8)))
(assert (not (= (store a #b0 #x01) (store b #b0 #x01))))
(check-sat)
