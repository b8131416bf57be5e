; expect: unsat
; The value read back is the one written plus one.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (= b (store a i (bvadd (select a i) #x01))))
(assert (not (= (select b i) (bvadd (select a i) #x01))))
(check-sat)
