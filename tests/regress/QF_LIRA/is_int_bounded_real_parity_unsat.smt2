; expect: unsat
; r0 = 2 f1 + 3 x0 - 2/3 in [2, 3] makes 2 f1 + 3 x0 = 3, so x0 is odd, while the second is_int needs x0 even: the bounds over r0 must be tightened through the integer combination of the two rows, else branching never ends
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (is_int (+ (* (- (/ 3.0 2.0)) (to_real x0)) (* (/ 1.0 2.0) r0) (/ 1.0 3.0))))
(assert (is_int (+ (* (- (/ 3.0 2.0)) r0) (* 3.0 (to_real x1)) (- 2.0))))
(assert (<= 2.0 r0))
(assert (<= r0 3.0))
(check-sat)
