; expect: sat
; build: linux
; The search decides the inequalities of its own tangent lemmas on the side away
; from the planted point; the product model check must not be held to them.
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(assert (< (+ (* (- 2.0) (* x0 x0)) (* (- 3.0) (* x0 x1)) (* 2.0 (* x0 x1))) (- 4.0)))
(assert (= (+ (* 3.0 (* x0 x1)) (* 1.0 x1)) (- 7.0)))
(assert (> (+ (* (- 2.0) (* x0 x1)) (* (- 3.0) x1) (* (- 2.0) (* x1 x1))) 1.0))
(assert (or (> (+ (* (- 1.0) (* (* x0 x0) x1)) (* (- 2.0) (* x0 x1)) (* (- 2.0) (* x1 x1))) 5.0) (= (* (- 2.0) (* x0 x0)) (- 11.0))))
(assert (or (>= (* 2.0 (* (* x1 x1) x1)) (- 1.0)) (< (* 1.0 x0) 3.0)))
(check-sat)
