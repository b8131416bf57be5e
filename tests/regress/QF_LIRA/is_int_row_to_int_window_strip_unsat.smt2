; expect: unsat
; 3 r0 is an integer while 11 <= 4 r0 < 12 through y: only the bounds reduced through the is_int row, as cuts, close the unbounded strip of x0
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun x0 () Int)
(declare-fun y () Int)
(assert (is_int (+ r0 (* (/ 1.0 3.0) (to_real x0)))))
(assert (<= 11 (to_int (* 4.0 r0))))
(assert (<= (to_int (* 4.0 r0)) y))
(assert (<= y 11))
(check-sat)
