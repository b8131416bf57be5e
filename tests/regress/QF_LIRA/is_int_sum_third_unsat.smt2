; expect: unsat
; two integral reals never sum to an integer minus 1/3
(set-logic QF_LIRA)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(assert (is_int (+ r1 r2 (/ 1 3))))
(assert (is_int r1))
(assert (is_int r2))
(check-sat)
