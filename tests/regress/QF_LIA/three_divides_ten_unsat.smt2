; expect: unsat
; 3x = 10 has no integer solution.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* 3 x) 10))
(check-sat)
