; expect: unsat
; Three distinct values need three indices; 1-bit indices have two.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 1) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 1) (_ BitVec 8)))
(declare-fun i () (_ BitVec 1))
(declare-fun j () (_ BitVec 1))
(declare-fun k () (_ BitVec 1))
(assert (distinct (select a i) (select a j) (select a k)))
(check-sat)
