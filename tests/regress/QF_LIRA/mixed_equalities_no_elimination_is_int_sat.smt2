; expect: sat
; options: theory.la.laz_equality_elimination=false
; is_int r1 refutes the first disjunct only through r1 + floor(-r1 - 5/6) = -5/6,
; an equation over the reals whose integer combination has no solution.
(set-logic QF_LIRA)
(declare-fun r1 () Real)
(declare-fun x0 () Int)
(assert (or (is_int (+ (* (- 1.0) r1) (- (/ 5.0 6.0)))) (is_int (+ (* (/ 1.0 3.0) (to_real x0)) r1))))
(assert (is_int r1))
(check-sat)
