; expect: sat
; div, mod and to_int rows whose tight bounds over the real r0 only combine into a cut: the splits walked for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(assert (or (not (<= (+ (* 1 x0) (* 1 x0) (- 2)) (+ (* 3 (to_int (+ (* (/ 1.0 3.0) r0) (* 1.0 (to_real x1))))) 3))) (= (mod (+ (* 1 (to_int (* (/ 3.0 2.0) r0))) (* 2 x0) 5) 3) 1)))
(assert (or (= (div (+ (* 2 (to_int (* (/ 1.0 3.0) r0))) (* 1 x0) 0) 2) (+ (* (- 1) x2) (* 3 x0) (- 1))) (= (* 1 x2) (+ (* (- 1) x1) (* 1 x0)))))
(assert (or (= (mod (+ (* 3 x2) (* (- 1) x2) 2) 2) 1) (= (div (+ (* 3 x2) (* 1 x1) 2) 2) (+ (* (- 1) x0) 2))))
(assert (<= (+ (* 3.0 r0) 2.0) (* (/ 1.0 2.0) r0)))
(assert (or (= x2 (to_int (+ (* 2.0 r0) (* (/ 1.0 2.0) (to_real x2))))) (= x0 (to_int (+ (* 1.0 r0) (* (/ 1.0 2.0) r0))))))
(check-sat)
