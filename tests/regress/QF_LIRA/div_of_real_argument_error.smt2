; expect: error: ERROR: div argument 1 must be an Int term
; div is an operator of the integers: over a Real it was read as the floor of
; the quotient, and the script, which has no meaning in SMT-LIB, was answered
; (sat) instead of being refused.
(set-logic QF_LIRA)
(declare-fun r () Real)
(assert (= r 0.5))
(assert (not (= (* 2 (div r 1)) (* 2 r))))
(check-sat)
