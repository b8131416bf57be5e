; expect: unsat
; Two jobs of length 3 on one machine need 6 units, not 5.
(set-logic QF_IDL)
(declare-fun s () Int)
(declare-fun a () Int)
(declare-fun b () Int)
(declare-fun e () Int)
(assert (>= (- a s) 0))
(assert (>= (- b s) 0))
(assert (or (>= (- b a) 3) (>= (- a b) 3)))
(assert (>= (- e a) 3))
(assert (>= (- e b) 3))
(assert (<= (- e s) 5))
(check-sat)
