; expect: sat
; the branch where r0/2 is not an integer has no integer solution by parity, shown only by bounds derived through the equalities: splitting the one tight inequality with an atom, which the proof does not use, moved floor(3 r2) for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r2 () Real)
(declare-fun x0 () Int)
(assert (= (to_int (- (/ 1.0 4.0) r0)) (* 2 x0)))
(assert (or (not (is_int (* (/ 1.0 2.0) r0))) (not (<= (to_int (- (* 3.0 r2) 2.0)) (- (* 2 x0) 1)))))
(assert (is_int (* (/ 1.0 3.0) r0)))
(check-sat)
