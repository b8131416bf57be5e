; expect: sat
; x in [1, 2] may differ from both ends over the reals.
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (<= 1.0 x))
(assert (<= x 2.0))
(assert (not (= (f x) (f 1.0))))
(assert (not (= (f x) (f 2.0))))
(check-sat)
