; expect: unsat
; build: linux
; x*x < x has no solution with x >= 1. A square's lemma named its sign guard
; twice and the engine stopped on a clause with a repeated literal
; ("c.size() >= 2 && c[0] != c[1]" in the propagator, via the theory lemmas).
(set-logic QF_NRA)
(declare-fun x () Real)
(assert (< (* x x) x))
(assert (>= x 1.0))
(check-sat)
