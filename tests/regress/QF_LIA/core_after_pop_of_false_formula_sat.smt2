; expect: sat
; options: unsat_core_generation=3
; What stays after the pop of an incremental run (the environment test
; EnvironmentCores.AssertingFalseGivesTheTrivialCore gives the whole run:
; this assertion, a pushed point with (> 1 2) checked unsat, the pop, a core
; asked before the next check). The answer rested on the popped formula
; alone, with no search: the core request after the pop answered an empty
; core (cores by proof and by labels) or gave the lemma-lifting extractor a
; satisfiable clause set, where it must refuse until the next check.
(set-logic QF_LIA)
(declare-fun x () Int)
(assert (> x 0))
(check-sat)
