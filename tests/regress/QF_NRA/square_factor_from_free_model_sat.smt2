; expect: sat
; build: linux
; x0*x1 = x2^2 + 5 with 3*x2 + x0*x1 < 3 puts x2 in (-2, -1) while the linear
; model closes in on the end point -1: with the square left free, the nested
; model's value of x2 (fixed by the linear part) is the rational root to try.
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(assert (> (* 1.0 x1) 0.0))
(assert (< (+ (* (- 2.0) x1) (* (- 1.0) (* x0 x2)) (* 3.0 (* (* x0 x0) x1))) 84.0))
(assert (>= (* 2.0 x1) 4.0))
(assert (or (= (+ (* (- 1.0) (* x0 x1)) (* 1.0 (* x2 x2))) (- 5.0)) (<= (+ (* (- 3.0) x2) (* (- 1.0) (* x0 x1))) (- 3.0))))
(check-sat)
