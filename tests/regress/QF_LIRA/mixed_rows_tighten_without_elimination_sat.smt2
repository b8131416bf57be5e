; expect: sat
; options: theory.la.laz_equality_elimination=false
; With r0 = 2*floor(r0/2) the bounds 0 < 3r0 - 2*floor(3r0/2) < 2 read
; 0 < 6k - 2m < 2 over integers, which only tightening refutes; branching on
; k alone never ends.
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (not (is_int (+ (* (/ 1.0 2.0) r0) (* 1.0 r0) 0.0))))
(assert (or (is_int (+ (* 1.0 (to_real x1)) (* (/ 1.0 2.0) r0) 0.0)) (is_int (+ (* 3.0 r0) (* (/ 1.0 2.0) (to_real x0)) (- 2.0)))))
(check-sat)
