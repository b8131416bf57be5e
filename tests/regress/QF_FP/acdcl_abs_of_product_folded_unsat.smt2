; expect: unsat
; options: theory.fp.mode=2
; As acdcl_abs_of_product_folded_sat, with x1 neither NaN nor infinite: the
; right side is +oo or NaN, which -2.75 * x1 rounded down cannot be. The
; refutation took 10-20 s of value pairs.
(set-logic QF_FP)
(declare-fun x1 () (_ FloatingPoint 3 5))
(declare-fun x2 () (_ FloatingPoint 3 5))
(assert (= (fp.mul RTN ((_ to_fp 3 5) RTP (- 2.75)) x1) (fp.abs (fp.mul RTZ x2 (_ -oo 3 5)))))
(assert (not (fp.isNaN x1)))
(assert (not (fp.isInfinite x1)))
(check-sat)
