; expect: sat
; options: random_seed=2
; The last check of an incremental run (the C API test
; CApiIncrementalModels.PinnedBoundsSplitAgainAfterItsPointPops gives the whole
; run: these assertions pushed, checked and popped, then pushed and checked
; again). The floor windows over r0 = 3a round to opposite bounds that pin
; -2f + 9g = 18; the integer layer splits such a pin once, and the record of
; that split outlived the popped lemma: the second check never split it again
; and the splits walked the floors outward.
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (is_int (+ (* (/ 1.0 3.0) r0) (* 2.0 (to_real x1)))))
(assert (is_int (* 3.0 r0)))
(assert (not (is_int (+ (* (/ 1.0 3.0) (to_real x1)) (* 2.0 r0)))))
(assert (or (not (= (mod (+ (* 1 x0) (- 1)) 3) 1)) (not (<= (+ (* 3 x0) (* (- 1) x1)) (+ (* 3 (to_int (+ (* (- 1.0) r0) (- 2.0)))) 3)))))
(assert (= (mod (+ (* 3 (to_int (* (/ 1.0 3.0) r0))) (- 1)) 4) 1))
(assert (or (= (div (+ (* 1 (to_int (+ (* (/ 1.0 3.0) r0) (* 1.0 r0) (- (/ 1.0 3.0))))) (* 3 x1)) 3) (* 2 x1)) (= x1 (to_int (* 2.0 (to_real x0))))))
(assert (= (div (+ (* 3 x1) (* (- 1) (to_int (+ (* (/ 1.0 3.0) r0) (* (/ 1.0 3.0) r0) (/ 5.0 2.0))))) 2) (* 1 x0)))
(check-sat)
