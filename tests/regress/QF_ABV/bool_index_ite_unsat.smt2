; expect: unsat
; A read at an ite index is a read at one of the branches.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(declare-fun p () Bool)
(assert (not (= (select a (ite p i j)) (select a i))))
(assert (not (= (select a (ite p i j)) (select a j))))
(check-sat)
