; expect: unsat
; 1000000007 x = 1 has no integer solution.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* 1000000007 x) 1))
(check-sat)
