; expect: unknown-ok
; options: theory.fp.mode=1
; 17/16 lies halfway between 1 and 9/8 in (_ FloatingPoint 3 4): only
; rounding ties away from zero gives 9/8 without being RTP.
(set-info :status sat)
(set-logic QF_FP)
(declare-fun r () RoundingMode)
(assert (= ((_ to_fp 3 4) r 1.0625) ((_ to_fp 3 4) RTP 1.0625)))
(assert (not (= r RTP)))
(check-sat)
