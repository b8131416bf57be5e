; expect: unsat
; options: theory.fp.mode=2
; x - z below y - w with x = z and y = w: the interval search refutes it
; value by value, so each interval check must stay cheap (small formats
; computed on big numbers, one allocation per value, took seconds).
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 2 3))
(declare-fun y () (_ FloatingPoint 2 3))
(declare-fun z () (_ FloatingPoint 2 3))
(declare-fun w () (_ FloatingPoint 2 3))
(assert (fp.eq x z))
(assert (fp.eq y w))
(assert (fp.lt (fp.sub RNE x z) (fp.sub RNE y w)))
(check-sat)
