; expect: error: no FP<->BV combination binds it
; options: theory.fp.mode=1 theory.fp.bv_combination_enabled=false
; Without the FP/BV combination nothing constrains the float under fp.to_sbv
; (this answered sat): refused.
(set-logic QF_BVFP)
(declare-fun f () Float16)
(assert (fp.isZero f))
(assert (bvslt ((_ fp.to_sbv 4) roundTowardZero f) #b1111))
(check-sat)
