; expect: sat
; build: linux
; Hyperbola x1^2 - x2^2 = 2 with a free third unknown: a rational point such as
; (3/2, 1/2) comes from the roots of a rational square in the product model check.
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(assert (= (+ (* (- 3.0) (* x1 x1)) (* 3.0 (* x2 x2))) (- 6.0)))
(assert (> (+ (* (- 1.0) (* x0 x1)) (* (- 3.0) (* (* x0 x0) x2))) (- 5.0)))
(check-sat)
