; expect: sat
; build: macos
; The write index is a read of the same array. x1 occurs at array positions
; only, so the arithmetic gave it a value the array reasoning never heard of:
; the earlier engine's model (mode 0) wrote x1's cell over the one the read of
; x1 needed (A2 = [0 -> -1], x1 = 0, x3 = -2 falsifies the assertion).
(set-logic QF_ALIA)
(declare-fun x1 () Int)
(declare-fun x3 () Int)
(declare-fun A2 () (Array Int Int))
(assert (= (select (store A2 (select A2 x3) x1) x1) (- 1)))
(check-sat)
