; expect: unsat
; r integral makes 2r + 1/2 non-integral (2 f2 - f1 = 1/2 over the integers)
(set-logic QF_LIRA)
(declare-fun r1 () Real)
(assert (is_int (+ (* 2 r1) 0.5)))
(assert (is_int r1))
(check-sat)
