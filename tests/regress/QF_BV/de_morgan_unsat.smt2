; expect: unsat
; ~(x & y) = ~x | ~y.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (not (= (bvnot (bvand x y)) (bvor (bvnot x) (bvnot y)))))
(check-sat)
