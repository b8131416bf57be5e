; expect: unsat
; is_int(x0 - r0/2 + 1/2) and is_int(-2r0/3 + x1 + 1) give r0 = 6b + 3, and the floor windows over r0 rounded through that pin each floor to an integer equality in b; without them in the equality system the splits walked r0 outward for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (or (is_int (+ (* (/ 1.0 2.0) r0) (* (/ 5.0 3.0) r0) (* (/ 5.0 6.0) (to_real x0)) (/ 3.0 4.0))) (= (mod (+ (* 1 (to_int (+ (* (/ 1.0 3.0) (to_real x0)) (* (/ 1.0 2.0) r0) (- (/ 2.0 3.0))))) 3) 2) 0)))
(assert (is_int (+ (* 1.0 (to_real x0)) (* (/ 3.0 6.0) r0) (* (- 1.0) r0) (/ 1.0 2.0))))
(assert (is_int (+ (* (- 1.0) r0) (* (/ 1.0 3.0) r0) (* (/ 2.0 2.0) (to_real x1)) 1.0)))
(assert (or (is_int (+ (* (- (/ 1.0 4.0)) r0) (/ 1.0 3.0))) (= (div (+ (* (- 2) x0) 0) 2) (+ (* 2 x1) (* 3 x1) (- 2)))))
(assert (= (div (+ (* 1 x1) 0) 3) (+ (* 3 (to_int (+ (* (- (/ 2.0 2.0)) (to_real x0)) (* (/ 2.0 2.0) r0) (/ 2.0 6.0)))) (* 2 x1) 3)))
(check-sat)
