; expect: sat
; is_int(r0/3 + 2x1) and is_int(3r0) give r0 = 3a: the floor windows over r0 round through the combinations to opposite bounds f - 8b <= -2 and f - 8b >= -2, an equality the equality system never took, and the splits walked the floors outward for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (is_int (+ (* (/ 1.0 3.0) r0) (* 2.0 (to_real x1)))))
(assert (is_int (* 3.0 r0)))
(assert (not (is_int (+ (* (/ 1.0 3.0) (to_real x1)) (* 2.0 r0)))))
(assert (or (not (= (mod (+ (* 1 x0) (- 1)) 3) 1)) (not (<= (+ (* 3 x0) (* (- 1) x1)) (+ (* 3 (to_int (+ (* (- 1.0) r0) (- 2.0)))) 3)))))
(assert (= (mod (+ (* 3 (to_int (* (/ 1.0 3.0) r0))) (- 1)) 4) 1))
(assert (or (= (div (+ (* 1 (to_int (+ (* (/ 1.0 3.0) r0) (* 1.0 r0) (- (/ 1.0 3.0))))) (* 3 x1)) 3) (* 2 x1)) (= x1 (to_int (* 2.0 (to_real x0))))))
(assert (= (div (+ (* 3 x1) (* (- 1) (to_int (+ (* (/ 1.0 3.0) r0) (* (/ 1.0 3.0) r0) (/ 5.0 2.0))))) 2) (* 1 x0)))
(check-sat)
