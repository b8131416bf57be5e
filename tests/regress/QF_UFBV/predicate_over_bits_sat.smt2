; expect: sat
; A predicate of 2x and 3x may differ.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(declare-fun P ((_ BitVec 4)) Bool)
(assert (P (bvmul x #x2)))
(assert (not (P (bvmul x #x3))))
(check-sat)
