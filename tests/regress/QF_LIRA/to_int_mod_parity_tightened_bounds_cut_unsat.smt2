; expect: unsat
; (1 - r0)/4 is an integer k and x0 = floor(r0 - 1/3) = -4k, so to_int(3/4 x0 + 1/4) = -3k and (5 + 3k) mod 3 = 2: the bounds of the floor rows are tight only in the forms the equalities rewrite and tighten them to (4q + x0 = 7 beside 4k + x0 = 0), so cuts must take those forms, else the splits walk r0 down for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(assert (= (mod (+ (* (- 1) (to_int (+ (* (/ 3.0 4.0) (to_real x0)) (/ 1.0 4.0)))) 5) 3) 0))
(assert (< (+ (* 1.0 r0) (- (/ 1.0 4.0))) (+ (* (- (/ 1.0 6.0)) r0) (* (/ 1.0 6.0) r0) 1.0)))
(assert (is_int (+ (* (- (/ 1.0 4.0)) r0) (/ 1.0 4.0))))
(assert (or (= (mod (+ (* 3 x0) (- 1)) 6) 1) (= x0 (to_int (+ (* (/ 2.0 2.0) r0) (- (/ 2.0 6.0)))))))
(check-sat)
