; expect: unsat
; The floats under g occur in no floating-point atom: the back end gave them
; no bits, no interface equality joined the two equal zeros, and g's two
; applications were kept apart (sat).
(set-logic QF_UFBVFP)
(declare-fun f1 () (_ FloatingPoint 2 4))
(declare-fun f2 () (_ FloatingPoint 2 4))
(declare-fun g ((_ FloatingPoint 2 4)) (_ BitVec 1))
(assert (not (= (g (fp.max f1 f1)) (g (fp.abs f2)))))
(assert (fp.isZero f1))
(assert (fp.isZero f2))
(assert (fp.isPositive f1))
(check-sat)
