; expect: sat
; build: linux
; (div x 0) is no floor of (/ x 0): the two are separate functions.
(set-logic QF_LIRA)
(declare-fun x () Int)
(assert (= (/ (to_real x) 0.0) 0.5))
(assert (= (div x 0) 3))
(check-sat)
