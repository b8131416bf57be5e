; expect: sat
; options: theory.fp.minmax_zero_mode=4
; With the zero of fp.min/fp.max of +0 and -0 left open, the model gave
; (fp.max (_ -zero 2 4) x), x = +0, a term of no assertion, a free value (no
; zero): (fp.eq x (fp.max -0 x)) read false and (fp.lt x (fp.min -0 x)) true.
; Either zero does; a term with the operand values of (fp.max x y) takes the
; zero the solver chose for that one (here -0).
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 2 4))
(declare-fun y () (_ FloatingPoint 2 4))
(assert (fp.isZero x))
(assert (fp.isPositive x))
(assert (fp.isZero y))
(assert (fp.isNegative y))
(assert (fp.isNegative (fp.max x y)))
(check-sat)
(get-value ((fp.eq x (fp.max (_ -zero 2 4) x)) (fp.lt x (fp.min (_ -zero 2 4) x)) (fp.max (_ +zero 2 4) y)))
