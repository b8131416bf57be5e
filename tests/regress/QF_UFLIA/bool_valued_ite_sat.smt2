; expect: sat
; An ite over function values picks one branch.
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun p () Bool)
(assert (= (ite p (f x) (f y)) 3))
(assert (not (= (f x) 3)))
(check-sat)
