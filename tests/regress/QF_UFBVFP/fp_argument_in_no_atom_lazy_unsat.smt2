; expect: unsat
; options: theory.fp.mode=0 theory.fp.bv_combination_enabled=false
; As fp_argument_in_no_atom_unsat, in the lazy back end, which encoded only
; atoms: the floats under g had no value there either (sat).
(set-logic QF_UFBVFP)
(declare-fun f1 () (_ FloatingPoint 2 4))
(declare-fun f2 () (_ FloatingPoint 2 4))
(declare-fun g ((_ FloatingPoint 2 4)) (_ BitVec 1))
(assert (not (= (g (fp.max f1 f1)) (g (fp.abs f2)))))
(assert (fp.isZero f1))
(assert (fp.isZero f2))
(assert (fp.isPositive f1))
(check-sat)
