; expect: sat
; A store chain equated to an array that rests on a constant array: the
; array under the writes took the default constant array, so the chain
; differed from A0 at every other index.
(set-logic QF_ALIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun A0 () (Array Int Int))
(declare-fun A1 () (Array Int Int))
(declare-fun A2 () (Array Int Int))
(assert (= (store (store A1 (- 3) x1) (select A2 x0) (- x1 1)) A0))
(assert (= A0 (store ((as const (Array Int Int)) 2) x0 7)))
(check-sat)
