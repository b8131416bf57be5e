; expect: unsat
; i + 1 != i at any width, so the write at i + 1 leaves a[i].
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (not (= (select (store a (bvadd i #x1) #x07) i) (select a i))))
(check-sat)
