; expect: sat
; build: linux
; Unit circle with c in [9/10, 1]: the rational point is s = 0, c = 1, but the
; search decides s = 0 false first and then only closes in on it; the product
; model check without the search's choices finds the point, and the search is
; asked to decide the atoms as they hold there.
(set-logic QF_NRA)
(declare-fun s () Real)
(declare-fun c () Real)
(assert (= (* s s) (+ 1.0 (* c (* c (- 1.0))))))
(assert (and (<= (/ 9.0 10.0) c) (<= c 1.0)))
(check-sat)
