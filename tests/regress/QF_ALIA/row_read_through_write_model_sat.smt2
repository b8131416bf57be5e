; expect: sat
; options: theory.la.enabled=false model_generation=true preprocessor.simplification=0
; The row read at 1 of a write over cc is cc's row there, whose value holds
; a read of that row itself: it took a constant array of its own while cc's
; value was being built (model refused).
(set-logic QF_ALIA)
(declare-fun c () (Array Int Int))
(declare-fun cc () (Array Int (Array Int Int)))
(assert (not (= (select (store cc 0 c) 1) c)))
(check-sat)
