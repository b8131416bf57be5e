; expect: unsat
; Three writes leave one of the four cells of a 2-bit index, which holds v,
; so an array over const(v) equal to const(u) needs u = v.
(set-logic QF_ABV)
(declare-fun u () (_ BitVec 4))
(declare-fun v () (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun i () (_ BitVec 2))
(declare-fun j () (_ BitVec 2))
(declare-fun k () (_ BitVec 2))
(declare-const a (Array (_ BitVec 2) (_ BitVec 4)))
(assert (= a (store (store (store ((as const (Array (_ BitVec 2) (_ BitVec 4))) v) i x) j x) k x)))
(assert (= a ((as const (Array (_ BitVec 2) (_ BitVec 4))) u)))
(assert (distinct u v))
(check-sat)
