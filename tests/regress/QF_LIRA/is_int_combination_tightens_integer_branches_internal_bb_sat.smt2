; expect: sat
; options: theory.la.laz_cuts_from_proofs_mode=0 random_seed=1
; the same combination under the internal branch and bound: its bounds on the integers come through the combination too
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(assert (is_int (+ (* 2.0 r1) (* 3.0 r2) 0.0)))
(assert (not (<= (to_int (+ (* (/ 1.0 2.0) r0) (* 3.0 r1) (/ 1.0 4.0))) 1)))
(assert (= (+ (* 4.0 r1) (/ 1.0 3.0)) (+ (* (/ 1.0 2.0) r2) (* (- 1.0) r2) 0.0)))
(assert (is_int (+ (* 3.0 r2) (* 4.0 r0) 1.0)))
(assert (is_int (+ (* (- (/ 3.0 2.0)) r0) (- 2.0))))
(check-sat)
