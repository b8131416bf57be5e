; expect: sat
; Over the reals x - y < 1 and y - x < 1 allow x != y.
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (< (- x y) 1))
(assert (< (- y x) 1))
(assert (not (= x y)))
(check-sat)
