; expect: sat
; build: linux
; Tangent refinements whose frontier corners repeat one another: with each
; repeated clause handed to the search again it gave up (unknown).
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(declare-fun x3 () Real)
(assert (> (+ (* 3.0 (* x0 x2)) (* 2.0 x2)) 0.0))
(assert (>= (* 2.0 (* x0 x1)) 0.0))
(assert (> (+ (* (- 2.0) (* x0 x1)) (* 2.0 (* x1 x3))) (- 16.0)))
(assert (= (+ (* (- 3.0) (* x1 x1)) (* (- 2.0) (* x2 x3)) (* (- 3.0) x2)) (- (/ 51.0 2.0))))
(assert (or (> (+ (* 1.0 (* x2 x3)) (* (- 2.0) (* (* x0 x3) x3))) (- 5.0)) (>= (+ (* 3.0 (* x0 x1)) (* (- 2.0) (* x1 x2))) (- 12.0))))
(assert (or (= (* 3.0 (* (* x0 x0) x1)) (- 3.0)) (= (+ (* (- 2.0) (* (* x0 x0) x2)) (* 2.0 (* x0 x1)) (* 2.0 (* x1 x2))) 9.0)))
(check-sat)
