; expect: unsat
; Congruence on a binary function of bit-vectors.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(declare-fun h ((_ BitVec 4) (_ BitVec 4)) (_ BitVec 4))
(assert (= x (bvnot (bvnot y))))
(assert (not (= (h x y) (h y x))))
(check-sat)
