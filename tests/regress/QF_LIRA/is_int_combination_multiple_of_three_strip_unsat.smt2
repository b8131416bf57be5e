; expect: unsat
; options: theory.la.laz_cuts_from_proofs_mode=0 theory.la.laz_internal_branch_and_bound=false
; r = (x + y)/3 is an integer, so x + y - 3 z is a multiple of 3 and cannot lie in [1, 2]: the integer-only bounds are tightened through that combination, else branching never refutes them
(set-logic QF_LIRA)
(declare-fun r () Real)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (= r (+ (/ (to_real x) 3.0) (/ (to_real y) 3.0))))
(assert (is_int r))
(assert (<= 1 (- (+ x y) (* 3 z))))
(assert (<= (- (+ x y) (* 3 z)) 2))
(check-sat)
