; expect: unsat
; Concatenating the two halves gives x back.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (not (= (concat ((_ extract 7 4) x) ((_ extract 3 0) x)) x)))
(check-sat)
