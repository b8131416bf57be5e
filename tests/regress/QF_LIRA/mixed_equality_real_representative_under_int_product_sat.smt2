; expect: sat
; options: model_generation=true
; r1 = x0 joins a Real and an Int input in one model class; with the Real
; one as its representative the model put r1 under the Int product 3*x0 and
; failed with a type error (model checked in
; EnvironmentModels.AMixedEqualityLeavesIntOperatorsOverIntTerms).
(set-logic QF_LIRA)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(declare-fun x0 () Int)
(declare-fun x2 () Int)
(assert (= r0 (to_real (+ (* 3 x0) (* 2 x2)))))
(assert (= r1 (to_real x0)))
(check-sat)
