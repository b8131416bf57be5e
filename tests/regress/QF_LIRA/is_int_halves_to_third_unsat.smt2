; expect: unsat
; halves sum to halves: 2a + 2b = 2/3 has no integer solution once both reals are eliminated
(set-logic QF_LIRA)
(declare-fun r1 () Real)
(declare-fun r2 () Real)
(assert (is_int (* 2 r1)))
(assert (is_int (* 2 r2)))
(assert (= (+ r1 r2) (/ 1 3)))
(check-sat)
