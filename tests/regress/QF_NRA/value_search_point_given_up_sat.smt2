; expect: sat
; build: linux
; Planted point (x0, x1) = (2, 3/2) with s = 1, c = 0. The value search, bound
; by level 0 only, finds points where both sides of the last disjunction are
; false; their hints lead the search to 3*x0*x0 = 14, and the lemmas then
; close in on an irrational x0 with ever longer numbers. A point the product
; model check keeps failing at is given up, and the value search looks away
; from it.
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(assert (>= (+ (* (- 1.0) (* (* x0 x1) x1)) (* (- 3.0) (* x0 x1))) (- (/ 27.0 2.0))))
(assert (or (<= (+ (* (- 2.0) (* (* x0 x1) x1)) (* (- 1.0) x1)) (- (/ 21.0 2.0))) (<= (+ (* 2.0 x0) (* 2.0 x0)) 10.0)))
(assert (or (< (+ (* (- 3.0) (* (* x0 x1) x1)) (* (- 1.0) (* x0 x1))) (- 15.0)) (= (* 3.0 (* x0 x0)) 14.0)))
(declare-fun s () Real)
(declare-fun c () Real)
(assert (= (* s s) (+ 1.0 (* c (* c (- 1.0))))))
(assert (and (<= (- (/ 1.0 10.0)) c) (<= c 0.0)))
(check-sat)
