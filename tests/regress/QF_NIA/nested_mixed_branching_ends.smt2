; expect: sat
; build: linux
; The product check's nested problem with m kept at 1 says x = n while x is no
; integer: its integer search branches on x forever. It now gives up within
; its budget and the search goes on to the model x = 1/2, m = 2, n = 1.
(set-logic ALL)
(declare-fun x () Real)
(declare-fun n () Int)
(declare-fun m () Int)
(assert (not (is_int x)))
(assert (= (* x m) n))
(assert (< 0 m 3))
(check-sat)
