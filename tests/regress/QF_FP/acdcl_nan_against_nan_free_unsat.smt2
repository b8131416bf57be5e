; expect: unsat
; options: theory.fp.mode=2
; y = -inf makes the left side NaN against a NaN-free right side: the
; interval search must find that side empty, not widen it back to NaN and
; blame a later clause ("no trail element entails").
(set-logic QF_FP)
(declare-fun y () (_ FloatingPoint 2 3))
(declare-fun b () Bool)
(assert (= (fp.sub RTN (fp.mul RNE y (fp #b0 #b00 #b10)) y) (ite b (fp #b1 #b11 #b00) (fp #b1 #b10 #b11))))
(check-sat)
