; expect: unknown-ok
; build: linux
; The same unbounded quotient under a square: the split loop, and then a
; monotonicity clause whose strict sign premise the model broke (a factor at
; zero), offered again at every check without moving the search.
(set-info :status sat)
(set-logic QF_NIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (> (mod (- 5) (mod (- 3) i1)) (* i0 i0)))
(check-sat)
