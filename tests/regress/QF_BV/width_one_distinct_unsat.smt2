; expect: unsat
; (_ BitVec 1) has two values.
(set-logic QF_BV)
(declare-fun a () (_ BitVec 1))
(declare-fun b () (_ BitVec 1))
(declare-fun c () (_ BitVec 1))
(assert (distinct a b c))
(check-sat)
