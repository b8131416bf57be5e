; expect: unsat
; r0 lies between two floor windows, -2 x2 - 8/3 < r0 <= -2 x2 - 2/3 and 3/2 - 6 x0 <= r0 < 9/2 - 6 x0: only their combination without r0 is over integers (3 x0 - x2 in {2, 3} against x2 = 6 q - 1), so tight bounds over reals must combine into cuts, else the splits never end
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(declare-fun x0 () Int)
(assert (= x0 (to_int (+ (* (/ 1.0 3.0) r0) (* (/ 3.0 3.0) (to_real x0)) (* 2.0 (to_real x0)) (- (/ 1.0 2.0))))))
(assert (or (<= (+ (* 3 x0) (* 7 (to_int (+ (* (/ 1.0 4.0) (to_real x0)) (* (/ 1.0 4.0) r1) (- (/ 1.0 4.0))))) 7) (+ (* 7 (to_int (+ (* (/ 3.0 4.0) r2) (* 3.0 r2) (/ 5.0 6.0)))) (* 0 x0) 7)) (= r1 (+ (* 3.0 (to_real x0)) (* (/ 2.0 3.0) (to_real x0)) (- 1.0)))))
(assert (= (mod (+ (* 1 (to_int (+ (* (- (/ 1.0 2.0)) r0) (- (/ 1.0 3.0))))) 5) 6) 4))
(check-sat)
