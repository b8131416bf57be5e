; expect: unsat
; Writes at i and i + 1 commute.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (not (= (store (store a i #x01) (bvadd i #x1) #x02) (store (store a (bvadd i #x1) #x02) i #x01))))
(check-sat)
