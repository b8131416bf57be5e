; expect: unsat
; x = y + 1 makes f(x) and f(y + 1) the same application.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 4)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (= x (bvadd y #x1)))
(assert (not (= (f x) (f (bvadd y #x1)))))
(check-sat)
