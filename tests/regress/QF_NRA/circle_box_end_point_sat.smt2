; expect: sat
; build: linux
; Unit circle with c in [9/10, 1]: the rational point is s = 0, c = 1, but the
; search decides s = 0 false first and then only closes in on it; the solver
; has to ask for the input's s = 0 to be decided true.
(set-logic QF_NRA)
(declare-fun s () Real)
(declare-fun c () Real)
(assert (= (* s s) (+ 1.0 (* c (* c (- 1.0))))))
(assert (and (<= (/ 9.0 10.0) c) (<= c 1.0)))
(check-sat)
