; expect: unsat
; For a non-zero divisor the remainder is below it.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (not (= y #x0)))
(assert (bvuge (bvurem x y) y))
(check-sat)
