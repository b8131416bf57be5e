; expect: sat
; options: theory.la.laz_internal_branch_and_bound=false random_seed=11
; r0 is bounded, x0 is not: the is_int rows combine to 18 a + 27 x0 - 2 b + 17 = 0, so x0 is odd, and the branch bounds on x0 must be tightened through that combination to settle
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(assert (is_int (+ (* (- (/ 3.0 2.0)) (to_real x0)) (* (/ 1.0 2.0) r0) (- (/ 5.0 6.0)))))
(assert (or (not (is_int (+ (* 1.0 r0) (/ 1.0 2.0)))) (= (+ (* 2.0 r0) (* (- 1.0) r0) (/ 1.0 3.0)) (+ (* (- (/ 3.0 2.0)) r0) (* 1.0 r0) 0.0))))
(assert (is_int (+ (* (/ 1.0 2.0) r0) (* 4.0 r0) 1.0)))
(assert (or (is_int (+ (* 2.0 (to_real x0)) (/ 1.0 4.0))) (not (= (to_int (+ (* (/ 1.0 3.0) (to_real x0)) (* 3.0 (to_real x0)) 0.0)) (- 1)))))
(assert (<= (- 2.0) (+ (* 1.0 r0) 0.0)))
(assert (<= (+ (* 1.0 r0) 0.0) 2.0))
(check-sat)
