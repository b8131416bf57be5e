; expect: unsat
; x1 is even and r0 = 9/2 x1 + 3 floor(...) - 3/4 lies in 3Z - 3/4, while floor(r0 + 1/3) = 2 x0 + 1 with x0 in {0, 1} puts r0 in [2/3, 5/3) or [8/3, 11/3): the bound r0 + 1/3 < floor(r0 + 1/3) + 1 is tight only by its strict part at the assignment, and the cuts must take its boundary through the is_int rows, else the splits walk x1 and the floors outward for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (= (to_int (+ r0 (/ 1.0 3.0))) (+ (* 2 x0) 1)))
(assert (is_int (+ (* (- (/ 3.0 2.0)) (to_real x1)) (* (/ 1.0 3.0) r0) (/ 1.0 4.0))))
(assert (not (is_int (+ (* (- (/ 3.0 2.0)) (to_real x1)) (/ 1.0 2.0)))))
(assert (<= r0 4.0))
(assert (> (+ (* 15 r0) (* 2 x0)) (- 11)))
(assert (>= x0 0))
(check-sat)
