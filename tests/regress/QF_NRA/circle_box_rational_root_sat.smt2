; expect: sat
; build: linux
; Unit circle in a box whose upper end gives a rational point (5/13, 12/13): the
; square left free in the product model check must hand its factor the root.
(set-logic QF_NRA)
(declare-fun s () Real)
(declare-fun c () Real)
(assert (= (* s s) (+ 1.0 (* c (* c (- 1.0))))))
(assert (and (<= (/ 107.0 130.0) c) (<= c (/ 12.0 13.0))))
(check-sat)
