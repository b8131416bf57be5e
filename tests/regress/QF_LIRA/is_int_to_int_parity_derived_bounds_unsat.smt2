; expect: unsat
; r0 is 3 floor(r0/3) and floor(1/4 - r0) = 2 x0, so floor(r0/3) is even while r0/2 is not an integer: the tight bounds that show it are derived through the equalities and have no atom to split, so the cut must come from the proof itself
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(assert (= (to_int (- (/ 1.0 4.0) r0)) (* 2 x0)))
(assert (not (is_int (* (/ 1.0 2.0) r0))))
(assert (is_int (* (/ 1.0 3.0) r0)))
(check-sat)
