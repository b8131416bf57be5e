; expect: unknown-ok
; options: theory.fp.mode=2
; The same conflict through to_fp under a rounding-mode variable (an
; if-then-else over the modes); unsat unless r is the fifth mode.
(set-logic QF_FP)
(declare-fun y () (_ FloatingPoint 2 3))
(declare-fun r () RoundingMode)
(assert (= (fp.sub RTN (fp.mul r y (fp #b0 #b00 #b10)) y) ((_ to_fp 2 3) r (- 4.3125))))
(check-sat)
