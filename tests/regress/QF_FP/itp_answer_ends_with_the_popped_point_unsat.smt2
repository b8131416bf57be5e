; expect: unsat
; options: theory.fp.mode=2
; The second formula sat above a backtrack point: after the unsat check
; and the pop, the interpolant was built from the old proof over atoms the
; pop had taken out of the classifier ("can't build ie-local interpolant");
; now it is refused as the core is (the C API test pops such a point).
(set-logic QF_FP)
(declare-fun f0 () (_ FloatingPoint 3 5))
(declare-fun f1 () (_ FloatingPoint 3 5))
(assert (fp.eq f0 (fp.add RNE f1 f1)))
(assert (fp.lt ((_ to_fp 3 5) RNE 1.0) f1))
(assert (fp.lt f0 ((_ to_fp 3 5) RNE 1.5)))
(check-sat)
