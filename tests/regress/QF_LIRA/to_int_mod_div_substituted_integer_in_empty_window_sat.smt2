; expect: sat
; x0 enters x1' + 7*x0 = -8 (x1' = floor(-F/2), F = floor(5/4 - 7/3 r1)), which the
; equality system substitutes, so the integrality test never offers x0 for a split.
; With floor(1/6 - 2/3 r1) pinned to -1 by splits, the floor windows over r1 hold x1'
; in [0, 1] and x0 in a window with no integer, while the splits walked x1 and its
; floors outward for ever; a split of x0 fails on both sides at once.
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (not (is_int (+ (* (/ 5.0 4.0) r2) (* (/ 1.0 3.0) r2) (* (- (/ 1.0 4.0)) r1) (/ 5.0 4.0)))))
(assert (= (mod (+ (* 2 x0) 0) 2) 0))
(assert (or (= (div (+ (* 5 x1) (- 1)) 3) (+ (* 1 (to_int (+ (* (/ 1.0 3.0) r1) (/ 2.0 4.0)))) (- 2))) (<= (+ (* 3.0 r0) 3.0) (+ (* (/ 5.0 2.0) r1) (* (/ 5.0 4.0) r1) (* 5.0 r0) 1.0))))
(assert (= (mod (+ (* (- 1) (to_int (+ (* (- (/ 2.0 3.0)) r1) (* (- (/ 2.0 2.0)) (to_real x0)) (/ 1.0 6.0)))) (* 3 x1) (- 7)) 2) 1))
(assert (= (div (+ (* (- 1) (to_int (+ (* (- 2.0) r1) (* (- (/ 2.0 6.0)) r1) (/ 5.0 4.0)))) 2) 2) (+ (* (- 7) x0) (- 7))))
(check-sat)
