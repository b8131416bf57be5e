; expect: sat
; to_int(1/2 - r0) is tied to an even integer and 3/2 r1 is integral while r0 has no lower bound: the cuts must see the bounds reduced through the is_int rows, else branch and bound runs on
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (or (< (+ (* 2.0 r0) (/ 1.0 3.0)) (+ (* 2.0 r1) (* 4.0 r0) (/ 1.0 2.0))) (< (+ (* (- 1.0) r0) (* 3.0 (to_real x1)) 0.0) (+ (* (/ 1.0 2.0) r0) (* 1.0 r0) 0.0))))
(assert (= (to_int (+ (* (- 1.0) r0) (/ 1.0 2.0))) (+ (* 2 x1) (- 2))))
(assert (is_int (+ (* (- (/ 3.0 2.0)) r1) 0.0)))
(assert (or (= (to_int (+ (* 2.0 (to_real x0)) (* (- (/ 3.0 2.0)) (to_real x1)) (- 2.0))) (+ (* 1 x0) 0)) (not (is_int (+ (* (- (/ 3.0 2.0)) (to_real x1)) (* (- (/ 3.0 2.0)) r1) 0.0)))))
(assert (<= (+ (* 1.0 r0) 0.0) 2.0))
(check-sat)
