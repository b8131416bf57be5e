; expect: unknown-ok
; build: linux
; (x - 5/2)(x - 7/3) = 7/9 x has two irrational roots and nothing else: the
; refinement closed in on one of them without end.
(set-info :status sat)
(set-logic QF_NRA)
(declare-fun x () Real)
(assert (= (* (- x 2.5) (- x (/ 7.0 3.0))) (* (/ 7.0 9.0) x)))
(check-sat)
