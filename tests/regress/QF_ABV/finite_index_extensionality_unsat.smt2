; expect: unsat
; With 1-bit indices two arrays agreeing at #b0 and #b1 are equal.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 1) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 1) (_ BitVec 8)))
(assert (= (select a #b0) (select b #b0)))
(assert (= (select a #b1) (select b #b1)))
(assert (not (= a b)))
(check-sat)
