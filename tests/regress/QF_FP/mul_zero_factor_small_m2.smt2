; expect: sat
; options: theory.fp.mode=2
; The zero factor comes from a conversion (7/8 rounds to zero in Float(2,3)
; toward zero); x = +0 gives +0 * +0 = +0.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 2 3))
(assert (fp.isPositive (fp.mul RTN x ((_ to_fp 2 3) RTZ (fp #b0 #b000 #b111)))))
(check-sat)
