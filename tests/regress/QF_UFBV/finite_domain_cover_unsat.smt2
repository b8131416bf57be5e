; expect: unsat
; f(#b0) = 1 and f(#b1) = 1 give f(a) = 1 for every a.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 1)) (_ BitVec 4))
(declare-fun a () (_ BitVec 1))
(declare-fun b () (_ BitVec 1))
(declare-fun c () (_ BitVec 1))
(assert (= (f #b0) #x1))
(assert (= (f #b1) #x1))
(assert (not (= (f a) #x1)))
(check-sat)
