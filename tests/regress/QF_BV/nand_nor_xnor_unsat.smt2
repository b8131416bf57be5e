; expect: unsat
; bvnand, bvnor and bvxnor negate and, or and xor.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (or (not (= (bvnand x y) (bvnot (bvand x y)))) (not (= (bvnor x y) (bvnot (bvor x y)))) (not (= (bvxnor x y) (bvnot (bvxor x y))))))
(check-sat)
