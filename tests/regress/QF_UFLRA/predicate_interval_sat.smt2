; expect: sat
; A predicate may change inside an interval.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun P (Real) Bool)
(assert (P 0.0))
(assert (not (P x)))
(assert (< 0.0 x 0.001))
(check-sat)
