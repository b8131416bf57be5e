; expect: unsat
; Writing both 1-bit indices determines the array.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 1) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 1) (_ BitVec 8)))
(assert (not (= (store (store a #b0 #x01) #b1 #x02) (store (store b #b1 #x02) #b0 #x01))))
(check-sat)
