; expect: sat
; options: theory.la.laz_internal_branch_and_bound=false
; the is_int rows combine to -36 a + 33 b + 88 c = 0 over their integers, so a is a multiple of 11: the branch bounds on a are tightened through that combination, else they never clash and the branches walk a down for ever
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(assert (is_int (+ (* 2.0 r1) (* 3.0 r2) 0.0)))
(assert (not (<= (to_int (+ (* (/ 1.0 2.0) r0) (* 3.0 r1) (/ 1.0 4.0))) 1)))
(assert (= (+ (* 4.0 r1) (/ 1.0 3.0)) (+ (* (/ 1.0 2.0) r2) (* (- 1.0) r2) 0.0)))
(assert (is_int (+ (* 3.0 r2) (* 4.0 r0) 1.0)))
(assert (is_int (+ (* (- (/ 3.0 2.0)) r0) (- 2.0))))
(check-sat)
