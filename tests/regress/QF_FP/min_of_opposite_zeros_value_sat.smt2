; expect: sat
; With x = +0 the model gave (fp.min (_ -zero 2 4) x), a term of no
; assertion, a free value (a subnormal, no zero), and its comparisons with x
; the wrong truth. The value is the zero theory.fp.minmax_zero_mode names.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 2 4))
(assert (fp.isZero x))
(assert (fp.isPositive x))
(check-sat)
(get-value ((fp.min (_ -zero 2 4) x) (fp.eq x (fp.min (_ -zero 2 4) x)) (fp.lt x (fp.max x (_ -zero 2 4)))))
