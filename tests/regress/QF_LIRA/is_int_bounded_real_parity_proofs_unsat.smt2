; expect: unsat
; options: proof_generation=true
; with proofs the bounds over r0 are still tightened through the integer combination of the two rows, their proof naming each row with its multiplier
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (is_int (+ (* (- (/ 3.0 2.0)) (to_real x0)) (* (/ 1.0 2.0) r0) (/ 1.0 3.0))))
(assert (is_int (+ (* (- (/ 3.0 2.0)) r0) (* 3.0 (to_real x1)) (- 2.0))))
(assert (<= 2.0 r0))
(assert (<= r0 3.0))
(check-sat)
