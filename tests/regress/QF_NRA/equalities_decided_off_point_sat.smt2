; expect: sat
; build: linux
; Two polynomial equalities through (x0, x1, x2) = (-1, -1/2, 0); the search
; first decides x2 <= 1/2 false, which leaves only irrational points. The
; product model check bound by the level-0 literals alone finds the rational
; point, and the search is asked to decide the atoms as they hold there.
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(assert (= (+ (* (- 3.0) (* x0 x2)) (* 2.0 (* x0 x0)) (* 1.0 (* x0 x0))) 3.0))
(assert (= (+ (* (- 3.0) (* x2 x2)) (* 2.0 x2) (* 2.0 (* x0 x0))) 2.0))
(assert (or (<= (* 2.0 x2) 1.0) (< (+ (* 2.0 (* x0 x1)) (* 2.0 x2) (* (- 3.0) (* (* x0 x1) x2))) 1.0)))
(assert (and (<= (- (/ 1.0 2.0)) x1) (<= x1 (- (/ 1.0 2.0)))))
(assert (and (<= (- 2.0) x0) (<= x0 0.0)))
(check-sat)
