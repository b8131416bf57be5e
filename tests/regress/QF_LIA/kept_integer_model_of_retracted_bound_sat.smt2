; expect: sat
; The last check of an incremental run (the C API test
; CApiIncrementalModels.KeptIntegerModelGoesWithARetractedBound gives the
; whole run: the first three assertions, a pushed point with (>= x 3) checked
; sat, the pop, then this bound and the check). The integer layer kept the
; model of its internal branch and bound, x = 3, for the same constraint
; stack; the pop retracted (>= x 3), (<= x 2) took its id, the stack read the
; same, and the check answered the kept model, which breaks (<= x 2).
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (<= 1 (- (* 3 x) (* 2 y))))
(assert (<= (- (* 3 x) (* 2 y)) 2))
(assert (<= 0 (+ x y)))
(assert (<= x 2))
(check-sat)
