; expect: unsat
; options: theory.fp.mode=2
; z strictly between x + y and y + x: refuted value by value, each conflict
; widening bounds limit by limit through a heap of search frames that is
; rebuilt after every step, on a value element kept from one conflict to the
; next.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 2 3))
(declare-fun y () (_ FloatingPoint 2 3))
(declare-fun z () (_ FloatingPoint 2 3))
(assert (fp.lt (fp.add RNE x y) z))
(assert (fp.lt z (fp.add RNE y x)))
(check-sat)
