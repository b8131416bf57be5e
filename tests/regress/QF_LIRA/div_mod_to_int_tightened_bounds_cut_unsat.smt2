; expect: unsat
; the div, mod and to_int rows leave integer bounds that only the equalities' rewritten and tightened forms make tight: without them in the cuts the splits never end
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (or (= (div (+ (* 0 x0) (* 5 x0) 7) 2) (+ (* 3 x0) (* 7 x1) (- 7))) (is_int (+ (* (/ 2.0 2.0) r1) (* (- (/ 1.0 3.0)) (to_real x0)) 2.0))))
(assert (or (<= (+ (* 3.0 r1) (/ 1.0 6.0)) (+ (* 1.0 r1) (- (/ 1.0 2.0)))) (= (div (+ (* 2 x1) 5) 2) (+ (* 1 x0) (- 1)))))
(assert (or (= r1 (+ (* 2.0 r1) (* 3.0 r1) (/ 2.0 4.0))) (= (mod (+ (* 3 (to_int (+ (* (/ 1.0 4.0) (to_real x0)) (/ 2.0 4.0)))) 1) 4) 1)))
(assert (or (= x1 (to_int (+ (* (/ 1.0 4.0) (to_real x1)) (- 2.0)))) (= (mod (+ (* 0 x1) 2) 6) 1)))
(assert (is_int (+ (* (/ 1.0 4.0) r1) (- (/ 1.0 4.0)))))
(assert (= (div (+ (* 0 (to_int (+ (* 1.0 (to_real x1)) (/ 5.0 3.0)))) (* 5 (to_int (+ (* (/ 3.0 4.0) r1) (* (/ 1.0 6.0) (to_real x1)) (/ 2.0 4.0)))) (- 2)) 3) (+ (* 5 x0) (* 3 x1) 1)))
(check-sat)
