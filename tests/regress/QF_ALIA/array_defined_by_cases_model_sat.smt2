; expect: sat
; Top-level propagation eliminates a0 by its definition by cases. The model
; valued the write of the branch taken, yet the class of the if-then-else kept
; a constant array of its own: a0 came out equal to a1 although x0 <= x1, or
; the value of a0 failed with "invalid model".
(set-logic QF_ALIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun q () Bool)
(declare-fun a0 () (Array Int Int))
(declare-fun a1 () (Array Int Int))
(assert q)
(assert (= a0 (ite (= (= (ite (<= x0 0) q false) (<= x0 x1)) q) (store a1 3 x0) a1)))
(check-sat)
(get-value (x0 x1 q a0 a1 (select a0 3) (select a1 3)))
