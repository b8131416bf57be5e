; expect: unsat
; A predicate of equal bit-vectors has one truth value.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(declare-fun P ((_ BitVec 4)) Bool)
(assert (P (bvmul x #x2)))
(assert (not (P (bvshl x #x1))))
(check-sat)
