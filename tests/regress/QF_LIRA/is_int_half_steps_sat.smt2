; expect: sat
; r + 1/2 and 2r integral with r not integral: r = k + 1/2 (the combinations must not refute a satisfiable system)
(set-logic QF_LIRA)
(declare-fun r1 () Real)
(assert (is_int (+ r1 0.5)))
(assert (is_int (* 2 r1)))
(assert (not (is_int r1)))
(assert (> r1 1000.0))
(check-sat)
