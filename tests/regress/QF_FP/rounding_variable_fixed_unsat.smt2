; expect: unsat
; A rounding-mode variable that an equality fixes is no fifth mode: unsat stays.
(set-logic QF_FP)
(declare-fun r () RoundingMode)
(declare-fun x () Float16)
(assert (= r RTZ))
(assert (fp.eq x ((_ to_fp 5 11) RNE 2.5)))
(assert (fp.eq (fp.roundToIntegral r x) ((_ to_fp 5 11) RNE 3.0)))
(check-sat)
