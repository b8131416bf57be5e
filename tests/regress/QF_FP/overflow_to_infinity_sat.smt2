; expect: sat
; The largest Float16 doubled overflows to +oo.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (= x (fp #b0 #b11110 #b1111111111)))
(assert (fp.isInfinite (fp.add RNE x x)))
(assert (fp.isPositive (fp.add RNE x x)))
(check-sat)
