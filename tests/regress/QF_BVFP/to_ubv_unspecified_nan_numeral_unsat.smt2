; expect: unsat
; options: theory.fp.mode=1
; The unspecified unsigned conversion of NaN is one value, whether NaN is a
; numeral or the value of x (was sat).
(set-logic QF_BVFP)
(declare-fun x () (_ FloatingPoint 2 3))
(assert (fp.isNaN x))
(assert (distinct ((_ fp.to_ubv 3) RNE (_ NaN 2 3)) ((_ fp.to_ubv 3) RNE x)))
(check-sat)
