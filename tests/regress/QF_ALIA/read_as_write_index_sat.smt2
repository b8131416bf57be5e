; expect: sat
; build: macos
; The write index is a read of the same array: the earlier engine's model
; left out A2's cell at x3, so the write overwrote the cell the read of x1
; needed.
(set-logic QF_ALIA)
(declare-fun x1 () Int)
(declare-fun x3 () Int)
(declare-fun A2 () (Array Int Int))
(assert (= (select (store A2 (select A2 x3) x1) x1) (- 1)))
(check-sat)
