; expect: unsat
; is_int, mod and to_int over an unbounded real: the floors' windows are tight only as the equalities round them, and the splits walked the floors of r0 outward
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(assert (or (is_int (* (- 1.0) r0)) (= x1 (to_int (+ (* 3.0 (to_real x2)) (/ 2.0 3.0))))))
(assert (or (= (+ (* 3 x1) (* (- 1) (to_int (+ (* (/ 3.0 2.0) (to_real x1)) (* (- 1.0) r0) (/ 1.0 2.0))))) (+ (* 2 (to_int (+ (* (- 1.0) (to_real x0)) (* (- 1.0) r0)))) (* 2 x2))) (not (= (mod (+ (* 1 x1) (* 2 x2) 1) 4) 1))))
(assert (= (mod (* 3 x1) 4) 1))
(assert (or (= x0 (to_int (* (- 1.0) r0))) (is_int (+ (* (/ 3.0 2.0) r0) (* 3.0 r0)))))
(assert (= (+ (* 3 x0) (* (- 1) (to_int (+ (* (- 1.0) r0) 1.0)))) (+ (* (- 1) (to_int (* (/ 1.0 2.0) r0))) (- 1))))
(assert (= x1 (to_int (+ (* 2.0 r0) (* 2.0 r0) 1.0))))
(check-sat)
