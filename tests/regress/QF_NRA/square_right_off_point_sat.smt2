; expect: sat
; build: linux
; Every rational x0 in about [2, 2.2] has the model x1 = x0*x0 - 8/x0, but with
; x1*x1 right in the linear model x1 stayed fixed to values off that curve;
; left free, the linear part gives x1 (the search ran on under every seed).
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(assert (<= (+ (* (- 2.0) x1) (* (- 3.0) (* x0 x1))) (/ 1.0 2.0)))
(assert (<= (+ (* (- 3.0) (* (* x0 x1) x1)) (* 1.0 (* x0 x0)) (* 2.0 (* (* x0 x1) x1))) (/ 9.0 2.0)))
(assert (>= (+ (* 2.0 (* x1 x1)) (* 3.0 (* x1 x1))) 0.0))
(assert (or (= (+ (* 3.0 (* x0 x1)) (* (- 3.0) (* (* x0 x0) x0))) (- 24.0)) (>= (* (- 2.0) (* (* x0 x0) x1)) 2.0)))
(assert (and (<= (/ 3.0 2.0) x0) (<= x0 3.0)))
(check-sat)
