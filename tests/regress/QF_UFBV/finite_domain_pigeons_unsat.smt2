; expect: unsat
; f on a 1-bit domain has at most two values.
(set-logic QF_UFBV)
(declare-fun f ((_ BitVec 1)) (_ BitVec 4))
(declare-fun a () (_ BitVec 1))
(declare-fun b () (_ BitVec 1))
(declare-fun c () (_ BitVec 1))
(assert (distinct (f a) (f b) (f c)))
(check-sat)
