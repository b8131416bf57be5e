; expect: unsat
; build: linux
; A divisor that is 0 in the search gives the same values as the numeral 0.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun d () Int)
(assert (= (* d d) 0))
(assert (or (not (= (div x d) (div x 0))) (not (= (mod x d) (mod x 0)))))
(check-sat)
