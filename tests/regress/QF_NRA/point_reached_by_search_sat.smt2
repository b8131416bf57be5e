; expect: sat
; build: linux
; options: random_seed=2
; Planted point (2, 2, -1/2, -1/4) with a unit circle at (0, 1): the search
; reaches the point the value search found, and the product model check tries
; that point's values first instead of spending its budget on all candidates.
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(declare-fun x3 () Real)
(assert (> (* (- 2.0) (* x0 x1)) (- 12.0)))
(assert (= (+ (* 1.0 (* x0 x1)) (* (- 2.0) (* x1 x3)) (* 1.0 (* x0 x1))) 9.0))
(assert (= (+ (* (- 3.0) x3) (* 2.0 (* (* x2 x2) x3)) (* 1.0 (* x0 x2))) (- (/ 3.0 8.0))))
(assert (< (+ (* 2.0 (* x0 x0)) (* (- 3.0) (* x0 x0)) (* 1.0 (* x0 x2))) (- 2.0)))
(assert (or (<= (* (- 2.0) (* x2 x3)) (/ 7.0 4.0)) (<= (* 1.0 (* x0 x0)) 4.0)))
(declare-fun s () Real)
(declare-fun c () Real)
(assert (= (* s s) (+ 1.0 (* c (* c (- 1.0))))))
(assert (and (<= (/ 9.0 10.0) c) (<= c 1.0)))
(check-sat)
