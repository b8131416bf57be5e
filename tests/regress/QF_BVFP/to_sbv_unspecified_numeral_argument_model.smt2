; expect: sat
; options: theory.fp.mode=1 model_generation=true
; x = +inf makes both conversions the unspecified value at (RNE, +inf): the
; numeral argument needs its value in the FP solver, or no interface equality
; joins it with x and EUF gives the two applications different values.
(set-logic QF_BVFP)
(declare-fun x () (_ FloatingPoint 2 3))
(assert (bvult ((_ fp.to_sbv 5) RNE ((_ to_fp 2 3) RNE (fp #b0 #b111 #b000))) ((_ fp.to_sbv 5) RNE x)))
(check-sat)
