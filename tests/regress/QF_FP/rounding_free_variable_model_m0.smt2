; expect: sat
; options: model_generation=true theory.fp.mode=0 theory.fp.bv_combination_enabled=false
; Once z is eliminated r is free: its model value must be one of the four
; modes, not an abstract value every mode equality rejects (the model then
; took the ties-away branch against z's value and failed its own check).
(set-logic QF_FP)
(declare-fun z () (_ FloatingPoint 3 4))
(declare-fun r () RoundingMode)
(assert (= (fp.abs ((_ to_fp 3 4) r 1.6)) z))
(check-sat)
