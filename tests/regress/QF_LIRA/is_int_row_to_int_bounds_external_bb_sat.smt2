; expect: sat
; options: theory.la.laz_internal_branch_and_bound=false
; r0 + x0/3 is integral and 4 r0 is pinned between integers: the bound over r0 reduced through that row must reach the cuts of the external branch and bound, else it moves x0 and the row's integer up for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(assert (or (is_int (+ (* 1.0 r0) (* (/ 1.0 3.0) (to_real x0)) 0.0)) (not (is_int (+ (* (- 1.0) (to_real x0)) 0.0)))))
(assert (<= (to_int (+ (* 4.0 r0) (- 2.0))) (+ (* 2 x0) 0)))
(assert (or (is_int (+ (* (/ 1.0 3.0) r0) (* (- 1.0) r0) 0.0)) (< (+ (* (/ 1.0 3.0) r0) (* (- (/ 3.0 2.0)) (to_real x0)) (/ 1.0 4.0)) (+ (* (/ 1.0 3.0) r0) (- (/ 5.0 6.0))))))
(assert (<= (/ 3.0 2.0) (+ (* 1.0 r0) 0.0)))
(assert (<= (+ (* 1.0 r0) 0.0) 6.0))
(check-sat)
