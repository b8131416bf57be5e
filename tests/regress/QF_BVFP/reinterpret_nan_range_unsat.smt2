; expect: unsat
; Bits below #x7c00 read as a Float16 are finite and non-negative.
(set-logic QF_BVFP)
(declare-fun v () (_ BitVec 16))
(declare-fun x () Float16)
(assert (= ((_ to_fp 5 11) v) x))
(assert (bvult v #x7c00))
(assert (or (fp.isNaN x) (fp.isInfinite x) (fp.isNegative x)))
(check-sat)
