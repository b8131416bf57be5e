; expect: sat
; options: theory.la.delay_alien=true preprocessor.toplevel_propagation=false
; The last check of an incremental run (the C API test
; CApiIncrementalModels.RootEqualitiesOfAPoppedPointLeaveTheSimplex gives the
; whole run: sat, then a pushed point with
;   (distinct 2 (ite (= 0 (ite (= 0 (ite (= 0 (ite (and (<= 0 (mod i0 3))
;     (= i0 (div i1 3))) 5 i1)) 0 7)) 1 0)) 0 i0))
; checked sat, popped, and this check). Equalities of the point's div and mod
; terms follow from (= i1 i0) at the root, so the arithmetic solver took them
; at level 0; the pop retracted them while one was still an active
; disequality of the simplex, and this check crashed on it.
(set-logic QF_LIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (= i1 i0))
(check-sat)
