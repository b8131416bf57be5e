; expect: sat
; (mod 75 0) is some integer, not 75.
(set-logic QF_LIA)
(declare-fun x () Int)
(assert (= (mod 75 0) 683))
(check-sat)
