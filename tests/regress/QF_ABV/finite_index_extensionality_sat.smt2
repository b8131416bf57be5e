; expect: sat
; Agreeing at #b0 only leaves the arrays free to differ.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 1) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 1) (_ BitVec 8)))
(assert (= (select a #b0) (select b #b0)))
(assert (not (= a b)))
(check-sat)
