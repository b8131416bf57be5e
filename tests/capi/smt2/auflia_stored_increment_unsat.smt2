; Storing a read plus one back at its index changes the array: EUF derives
; the read equal to itself plus one before any arithmetic atom exists.
(set-logic QF_AUFLIA)
(set-info :status unsat)
(declare-fun a () (Array Int Int))
(declare-fun i () Int)
(assert (= (store a i (+ (select a i) 1)) a))
(check-sat)
