; expect: unsat
; i + 1 - 1 is i: the read sees the write.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (not (= (select (store a i 7) (- (+ i 1) 1)) 7)))
(check-sat)
