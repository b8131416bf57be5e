; expect: unknown-ok
; build: linux
; Nothing linear bounds the quotient of a constant by a variable remainder:
; branch and bound moved one split point at a time and the non-linear solver,
; waiting for the splits, never bounded it (the check never ended).
(set-info :status sat)
(set-logic QF_NIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (distinct i0 (abs i0) (mod (- 5) (mod (- 5) i1))))
(check-sat)
