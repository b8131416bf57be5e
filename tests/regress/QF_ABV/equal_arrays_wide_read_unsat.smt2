; expect: unsat
; Equal arrays agree at a computed index.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (= a b))
(assert (not (= (select a (bvmul i #x3)) (select b (bvadd i (bvshl i #x1))))))
(check-sat)
