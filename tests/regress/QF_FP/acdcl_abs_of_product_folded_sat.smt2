; expect: sat
; options: theory.fp.mode=2
; The interval search could judge this literal only by evaluating it once
; both variables were fixed (it does not narrow through fp.abs), so it
; excluded their values pair by pair: about 50,000 conflicts, 10-20 s. A
; single-valued operand of such an operation now fixes its value: here
; x2 * -oo is -oo for every positive x2, so x1 must be -oo.
(set-logic QF_FP)
(declare-fun x1 () (_ FloatingPoint 3 5))
(declare-fun x2 () (_ FloatingPoint 3 5))
(assert (= (fp.mul RTN ((_ to_fp 3 5) RTP (- 2.75)) x1) (fp.abs (fp.mul RTZ x2 (_ -oo 3 5)))))
(check-sat)
