; expect: sat
; build: linux
; x2 = 4*x0*x0 - 15/2 is put in for x2, leaving (x0*x0)*(x0*x0) in the last
; clause: the model x0 = 3/2, x1 = 0 needs x0*x0 fixed to 9/4 there, which only
; the squares of x0's values give (the search ran on for seconds before).
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(assert (= (+ (* (- 1.0) x2) (* 2.0 (* x0 x0)) (* 2.0 (* x0 x0))) (/ 15.0 2.0)))
(assert (>= (+ (* 2.0 (* x1 x2)) (* 1.0 (* x0 x2)) (* 3.0 (* x0 x1))) (- (/ 5.0 8.0))))
(assert (= (* (- 1.0) (* x0 x2)) (- (/ 9.0 4.0))))
(assert (< (+ (* (- 2.0) (* x0 x1)) (* 3.0 (* x1 x1)) (* 3.0 x2)) (/ 103.0 16.0)))
(assert (or (>= (+ (* (- 2.0) (* x0 x1)) (* (- 1.0) (* x2 x2))) (- (/ 5.0 2.0))) (= (* 2.0 (* (* x1 x1) x2)) (/ 3.0 16.0))))
(check-sat)
