; expect: sat
; build: linux
; options: model_generation=true theory.interface_eq_policy=3
; i1 = 0 makes (div i1 3) = 0, yet with interface equalities off the two
; divisions by zero (/ (div i1 3) i1) and (/ 0 i1) kept two values: sat
; with a model that failed ("Invalid model"), later unknown.
(set-info :status sat)
(set-logic QF_NIA)
(declare-const i1 Int)
(assert (> 0 (mod 0 i1)))
(assert (not (< (div (div i1 3) i1) 0)))
(check-sat)
