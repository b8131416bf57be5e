; expect: unsat
; options: theory.fp.mode=2 theory.fp.acdcl_single_generalization_limit=2147483647
; The largest per-variable limit the option takes: the search budget of a
; bound with several limits is that limit times their number, which must
; saturate rather than overflow.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 2 3))
(declare-fun y () (_ FloatingPoint 2 3))
(declare-fun z () (_ FloatingPoint 2 3))
(assert (fp.lt (fp.add RNE x y) z))
(assert (fp.lt z (fp.add RNE y x)))
(check-sat)
