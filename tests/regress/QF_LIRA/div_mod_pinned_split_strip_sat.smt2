; expect: sat
; the splits pin the mod quotient to 1 from both sides, where 6q - 7a + 7b = 9 leaves the strip 7(b - a) = 3 with no integer point: the pinned split bounds must take part in the cuts as the equality they make, else the splits on a and b walk along the strip for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(assert (is_int (+ (* (- (/ 1.0 4.0)) r1) (* (/ 2.0 6.0) r1) (/ 2.0 6.0))))
(assert (= (div (+ (* 5 x0) (* 1 x0) 7) 3) (+ (* 1 x0) (* 7 x2) 7)))
(assert (= r0 (+ (* (- (/ 2.0 4.0)) r2) (* (- (/ 1.0 4.0)) r1) (/ 3.0 2.0))))
(assert (= (mod (+ (* (- 1) x0) (* 7 (to_int (+ (* (/ 2.0 3.0) r2) 2.0))) 1) 6) 1))
(check-sat)
