; expect: sat
; options: model_generation=true theory.fp.mode=0 theory.fp.bv_combination_enabled=false
; The model of r once kept the value the cardinality check repaired it to
; (RTP) after a later lazy search had found RTN, and the last assertion was
; false in it; through the C API with the checks before it, see
; CApiIncrementalModels.RoundingModeRepairTakesTheValuesOfTheLastCheck.
(set-logic QF_FP)
(declare-fun f0 () (_ FloatingPoint 3 5))
(declare-fun f1 () (_ FloatingPoint 3 5))
(declare-fun f2 () (_ FloatingPoint 5 11))
(declare-fun r () RoundingMode)
(assert (fp.lt (fp.div RTN (fp.sub RTN f2 f2) (fp.add RTP f2 f2)) ((_ to_fp 5 11) RTP (fp.add RTP f2 f2))))
(assert (xor (xor (or (fp.isZero f0) (fp.isInfinite f2)) (fp.leq f1 f1)) (fp.isSubnormal (fp.add RTZ (_ NaN 5 11) (_ +oo 5 11)))))
(assert (fp.lt (ite (fp.eq f2 f2) f2 f2) (fp.add r (fp.sub r f2 f2) (fp.add RTZ f2 f2))))
(assert (fp.lt (fp.sub RTP (fp.add r f2 f2) (fp.add r f2 (_ -zero 5 11))) (fp.div RNE (fp.abs f2) f2)))
(assert (fp.eq (fp.sub r (fp.roundToIntegral RNE f1) (fp.sub RNE f0 f1)) (fp.add RTN (fp.add RTN f1 f1) (ite (fp.leq ((_ to_fp 5 11) RTN 100.0) f2) f1 f1))))
(check-sat)
