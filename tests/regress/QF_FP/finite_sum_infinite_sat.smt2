; expect: sat
; Two finite numbers can add up to infinity.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (not (fp.isInfinite x)))
(assert (not (fp.isNaN x)))
(assert (not (fp.isInfinite y)))
(assert (not (fp.isNaN y)))
(assert (fp.isInfinite (fp.add RNE x y)))
(check-sat)
