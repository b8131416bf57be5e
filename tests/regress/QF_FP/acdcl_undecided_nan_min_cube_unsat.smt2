; expect: unknown-ok
; options: theory.fp.mode=2
; A cube all-SAT reported over p0, p2 although no model has it: the ACDCL
; search accepts the assignment without deciding it.
(set-info :status unsat)
(set-logic QF_FP)
(declare-fun f0 () (_ FloatingPoint 3 3))
(declare-fun f1 () (_ FloatingPoint 3 3))
(declare-fun f2 () (_ FloatingPoint 3 3))
(declare-fun p0 () Bool)
(declare-fun p2 () Bool)
(assert (= p0 (fp.isNaN (fp.min f1 f2))))
(assert (= p2 (fp.leq f1 (fp.div RTZ f0 f0))))
(assert p0)
(assert p2)
(check-sat)
