; expect: sat
; The last check of an incremental script: a check inside a point over (>= 0 x3) gave the equality system's fresh variables numbers above x3's, and the pop gave x3's numbers back while the system over the mod equalities below kept its fresh variables; the div term of this check took one of their numbers and the check answered unsat. The C API test FreshVariablesOfTheEqualitySystemOutliveNoPop runs both checks; this file holds the formulas of the second.
(set-logic QF_LIA)
(set-info :status sat)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(assert (not (=> (= (* (- 2) x1) (mod x1 5)) (>= x1 x0))))
(assert (not (<= x2 x0)))
(assert (not (> 0 x2)))
(assert (not (> (div x2 2) x2)))
(check-sat)
