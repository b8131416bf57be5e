; expect: sat
; The last check of an incremental script: after a check under r1 = -5, the integer layer kept its test of the combination floor(r1) = -5 under the ids of the rows it came from, and this check, with r1 = 1 in their place, read it and answered unsat. The two checks are in the C API test CombinationRebuiltAfterAnotherRowIsTestedAgain; this file holds the formulas of the second.
(set-logic QF_LIRA)
(set-info :status sat)
(declare-fun x2 () Int)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(assert (ite (is_int r1) (<= r0 0) (ite (> 0 x2) true (is_int (ite (is_int r0) 0 r0)))))
(assert (= r1 1))
(check-sat)
