; expect: sat
; options: model_generation=true theory.arr.mode=0 preprocessor.ite_minimization=true
; The lazy-axiom array engine kept read-over-write lemmas it had queued for
; the writes of an assumption checked inside a pushed point and handed them
; to the checks after the pop: this check's model had no value for a0
; ("Invalid model"). The push, the pop and the checks under assumptions are
; in the C interface's incremental model tests; this is the last check.
(set-logic QF_AX)
(declare-sort I 0)
(declare-sort E 0)
(declare-fun a0 () (Array I E))
(declare-fun a1 () (Array I E))
(declare-fun a2 () (Array I E))
(declare-fun i0 () I)
(declare-fun i1 () I)
(declare-fun e0 () E)
(declare-fun e1 () E)
(declare-fun e2 () E)
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(assert (not (= (select a0 (ite (= i1 i1) i1 i1)) e0)))
(assert (= (select a1 i1) e0))
(assert (= a2 a1))
(assert (= (select a0 (ite (not p0) (ite (= i1 i1) i1 i1) (ite (= i1 (ite p0 i1 i0)) (ite (= i1 i1) i1 i1) i0))) (select a2 (ite p0 i1 i0))))
(assert (= (select a2 (ite (not p1) (ite (= e2 e1) (ite (= e0 e2) i1 i0) i1) (ite p0 i1 i0))) e2))
(check-sat)
