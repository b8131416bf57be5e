; expect: sat
; Storing a[i] + 0 at i keeps the array.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (= (store a i (bvadd (select a i) #x00)) a))
(check-sat)
