; expect: unsat
; Storing a[i] + 1 at i changes the array.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (= (store a i (bvadd (select a i) #x01)) a))
(check-sat)
