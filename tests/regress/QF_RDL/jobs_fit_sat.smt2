; expect: sat
; Two jobs of length 2.5 fit into 5 units.
(set-logic QF_RDL)
(declare-fun s () Real)
(declare-fun a () Real)
(declare-fun b () Real)
(declare-fun e () Real)
(assert (>= (- a s) 0.0))
(assert (>= (- b s) 0.0))
(assert (or (>= (- b a) 2.5) (>= (- a b) 2.5)))
(assert (>= (- e a) 2.5))
(assert (>= (- e b) 2.5))
(assert (<= (- e s) 5.0))
(check-sat)
