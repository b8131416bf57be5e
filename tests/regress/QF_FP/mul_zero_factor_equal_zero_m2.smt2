; expect: sat
; options: theory.fp.mode=2
; A product with a -0 factor equal to +0: x negative finite.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 5 11))
(assert (= (fp.mul RTP x (_ -zero 5 11)) (_ +zero 5 11)))
(check-sat)
