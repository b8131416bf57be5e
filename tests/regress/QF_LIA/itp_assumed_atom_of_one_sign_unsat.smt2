; expect: unsat
; options: theory.pure_literal_filtering=true
; Under interpolation, assuming (not (> x 2)), an atom the formula holds
; with one sign only, went through no label: the filtering then kept the
; assumed value from the theory and the check answered sat (the unit test
; CApiInterpolation.AnAtomAssumedAsItselfBindsItsValue assumes it); here the
; assumption is asserted.
(set-logic QF_LIA)
(declare-fun x () Int)
(assert (or (> x 2) (> x 5)))
(assert (not (> x 2)))
(check-sat)
