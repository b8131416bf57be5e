; expect: sat
; options: theory.la.laz_internal_branch_and_bound=false
; r0 and 2/3 r0 are integers, so 8 r0 - 3 x1 - 2 floor(4 r0 - 3/2 x1) lies in [0, 1]: the cuts must see that bound through the is_int rows, not as the bound over their solution's fresh variable, else the branches move x1 and r0 up for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (or (is_int (+ (* (/ 1.0 3.0) r0) (* (- 1.0) r0) 0.0)) (= (+ (* 2.0 r0) (* 1.0 (to_real x0)) (- 2.0)) (+ (* 1.0 (to_real x0)) (* 3.0 (to_real x0)) 0.0))))
(assert (<= (+ (* 3.0 r0) (/ 1.0 2.0)) (+ (* 3.0 (to_real x0)) (* 3.0 (to_real x0)) 1.0)))
(assert (is_int (+ (* (- 1.0) r0) (* 3.0 (to_real x0)) 0.0)))
(assert (<= (to_int (+ (* 4.0 r0) (* (- (/ 3.0 2.0)) (to_real x1)) 0.0)) (- 1)))
(check-sat)
