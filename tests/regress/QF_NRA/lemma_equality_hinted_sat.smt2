; expect: sat
; build: linux
; options: random_seed=4
; Planted point (x0, x1) = (2, 0): lemmas bring in equalities such as x0 = 2
; that bind the product model check; decided false they shut the point out,
; so the value search's hints cover the lemmas' atoms too.
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(assert (<= (+ (* (- 2.0) x1) (* (- 3.0) (* x0 x1))) (/ 1.0 2.0)))
(assert (<= (+ (* (- 3.0) (* (* x0 x1) x1)) (* 1.0 (* x0 x0)) (* 2.0 (* (* x0 x1) x1))) (/ 9.0 2.0)))
(assert (<= (+ (* 3.0 (* (* x0 x1) x1)) (* 3.0 (* x0 x1))) 0.0))
(assert (>= (+ (* 2.0 (* x1 x1)) (* 3.0 (* x1 x1))) 0.0))
(assert (or (< (+ (* 2.0 (* (* x0 x1) x1)) (* (- 3.0) (* x0 x1)) (* 1.0 (* x0 x0))) (/ 11.0 2.0)) (= (* (- 3.0) (* x0 x0)) (- 14.0))))
(assert (or (= (+ (* 3.0 (* x0 x1)) (* (- 3.0) (* (* x0 x0) x0))) (- 24.0)) (>= (* (- 2.0) (* (* x0 x0) x1)) 2.0)))
(assert (and (<= (/ 3.0 2.0) x0) (<= x0 3.0)))
(check-sat)
