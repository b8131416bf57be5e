; expect: sat
; f(1) < f(2) < f(3) is consistent.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (< (f 1.0) (f 2.0)))
(assert (< (f 2.0) (f 3.0)))
(check-sat)
