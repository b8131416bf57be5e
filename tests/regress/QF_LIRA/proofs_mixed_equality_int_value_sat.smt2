; expect: sat
; options: proof_generation=true model_generation=true
; with proofs the internal branch and bound keeps the original rows, so x0's model value is its own there, not the equality system's form over parameters that problem never held
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun x0 () Int)
(assert (= (+ (* (- 1.0) (to_real x0)) 0.0) (+ (* 4.0 r0) (* 4.0 r0) 1.0)))
(assert (not (< (+ (* 3.0 r0) (* (/ 1.0 2.0) r0) 1.0) (+ (* (- 1.0) r1) (* 1.0 (to_real x0)) (/ 1.0 4.0)))))
(assert (is_int (+ (* (- (/ 3.0 2.0)) (to_real x0)) (/ 1.0 2.0))))
(assert (<= (/ 1.0 2.0) (+ (* 1.0 r1) 0.0)))
(assert (<= (+ (* 1.0 r1) 0.0) 1.0))
(check-sat)
