; expect: unsat
; options: theory.la.laz_equality_elimination=false
; x0 odd against 2y + 3x0 = 1 with x0 = 2*floor(x0/2): the cut splits the
; tight bound x0 - 2*floor(x0/2) >= 0 once; with its equality holding the
; split came back unchanged for ever instead of the equalities' own cut.
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (is_int (+ (* 3.0 (to_real x1)) 0.0)))
(assert (or (is_int (+ (* (/ 1.0 2.0) (to_real x0)) 1.0)) (= (+ (* 2.0 r0) (* (- (/ 3.0 2.0)) (to_real x1)) 0.0) (+ (* (- (/ 3.0 2.0)) r0) (/ 1.0 3.0)))))
(assert (is_int (+ (* (- (/ 3.0 2.0)) (to_real x0)) (/ 1.0 2.0))))
(assert (< (+ (* 2.0 r0) (/ 1.0 3.0)) (+ (* 2.0 r0) (* 1.0 r0) (- 2.0))))
(assert (is_int (+ (* (- 1.0) r0) (/ 1.0 2.0))))
(check-sat)
