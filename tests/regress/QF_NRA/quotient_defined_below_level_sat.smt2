; expect: sat
; build: linux
; x = -1/9 (with y <= -12) is a model, but the search closes in on x = 0
; from below with ever longer fractions. The value search from the level-0
; literals alone did not run over quotients by a variable (their definitions
; by divisor times quotient are decided above level 0); given those
; definitions it finds the point.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (or (not (> y (+ (/ y x) (* (- 16) 7)))) (= (* y 7) (- (/ (- 3) x) y))))
(assert (= (/ y (- 9)) (* y x)))
(check-sat)
