; expect: sat
; build: linux
; A remainder by a quotient by a variable: the split loop over the unbounded
; quotient ends once the non-linear solver refines the relaxed assignment.
(set-logic QF_NIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (distinct i0 (abs i0) (mod (- 5) (div (- 3) i1))))
(check-sat)
