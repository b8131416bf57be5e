; expect: unsat
; options: theory.pure_literal_filtering=true
; All-SAT over every atom (empty important list) reported this cube: an atom
; occurring in one sign had its other value filtered from the theories, yet
; the cube reports the value.
(set-info :status unsat)
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun p3 () Bool)
(declare-fun p4 () Bool)
(declare-fun p5 () Bool)
(declare-fun p6 () Bool)
(assert (=> p5 (distinct (- (+ 0 (- 3)) (+ x2 x0)) x2)))
(assert (=> p1 (<= (+ x0 (- (/ 5 4))) (* x1 x1))))
(assert (= p0 (> (* x2 x2) (/ 3 3))))
(assert (=> p4 (< (- (+ x0 (- 6.0)) (* (- 5) x0)) (* (- (/ 1 4)) x1))))
(assert (= p2 (< (- (* x0 x2) x0) (/ 1 2))))
(assert (= p6 (= (* x2 x2) (- (/ 6 2)))))
(assert (=> p3 (<= (+ (- 5.0) (- (/ 5 4))) (+ x2 x1))))
(assert (and (not (= x1 0)) (not (= (* x1 x1) 0)) (not p5) (not (= (+ (* 2 x2) x0) (- 3))) (not p1) (not (<= (+ x0 (* (- 1) (* x1 x1))) (/ 5 4))) (not p4) (not (<= 24 (+ (* 24 x0) x1))) (not p3) (not (<= (- (/ 25 4)) (+ x2 x1))) (<= 0 x1) (not (<= x1 0)) (not (<= (* x1 x1) 0))))
(check-sat)
