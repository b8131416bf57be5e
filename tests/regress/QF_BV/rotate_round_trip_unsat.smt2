; expect: unsat
; Rotating left by 3 and right by 3 gives x back.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (not (= ((_ rotate_right 3) ((_ rotate_left 3) x)) x)))
(check-sat)
