; expect: unsat
; r1 = 7x0/12 + 1/2 and is_int(r1/4 + 3x0/2 - 1/6) give x0 = 48k + 14, so to_int(-x0/3 + 2/3) = -16k - 4 and 3x0 + 7(-16k - 4) + 1 = 32k + 15 is odd: a bound that the mixed rows reduce is integral only under them, and split as a tight inequality it walked outward for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun x0 () Int)
(assert (or (is_int (+ (* (- (/ 2.0 2.0)) (to_real x0)) (/ 2.0 4.0))) (= (mod (+ (* 3 x0) (* 7 (to_int (+ (* (- (/ 1.0 3.0)) (to_real x0)) (/ 2.0 3.0)))) 1) 2) 0)))
(assert (is_int (+ (* (- (/ 2.0 4.0)) r1) (* (/ 3.0 2.0) (to_real x0)) (* (/ 3.0 4.0) r1) (- (/ 1.0 6.0)))))
(assert (= (mod (+ (* (- 1) (to_int (+ (* (- (/ 2.0 3.0)) (to_real x0)) (- 1.0)))) (- 2)) 2) 1))
(assert (= r1 (+ (* (/ 1.0 4.0) (to_real x0)) (* (/ 1.0 3.0) (to_real x0)) (/ 1.0 2.0))))
(check-sat)
