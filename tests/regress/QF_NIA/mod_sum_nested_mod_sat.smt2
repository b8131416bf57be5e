; expect: sat
; build: linux
; A sum with a remainder by a remainder: the linear model reached a point where
; every product was right, but a product whose factor holds a product counted
; as wrong whatever its value, and the check gave up (unknown).
(set-logic QF_NIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (= (+ i0 (mod 5 (mod i0 i1))) 2))
(check-sat)
