; expect: unsat
; By zero, div and mod still give equal results for equal dividends, numeral or not.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= x (+ y 1)))
(assert (= (mod 5 0) 2))
(assert (or (not (= (div x 0) (div (+ y 1) 0)))
            (and (= x 5) (not (= (mod x 0) 2)))
            (not (= (div 5 0) (div (+ 2 3) 0)))))
(check-sat)
