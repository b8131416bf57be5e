; expect: sat
; options: model_generation=true theory.la.delay_alien=true
; The delayed alien equalities (the reads of the stores equal to i) hold
; while the integer layer's model is built, as in the check that found it;
; built without them, the reads parted from i and the model was refused.
(set-logic QF_ALIA)
(declare-fun i () Int)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(assert (not ((_ divisible 2) i)))
(assert (= (store b 5 i) (store a 10 i)))
(check-sat)
