; expect: sat
; options: theory.fp.mode=2
; A positive finite x over +inf is +0; the NaN corner inf / inf hid it.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 5 11))
(assert (fp.isPositive (fp.div RNE x (_ +oo 5 11))))
(check-sat)
