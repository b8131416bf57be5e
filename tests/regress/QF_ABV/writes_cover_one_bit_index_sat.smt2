; expect: sat
; Two writes cover both cells of a 1-bit index, so an array over const(v) may
; equal const(u) with u /= v (x = y = u). The lemma of two constants in one
; class took v = u: unsat.
(set-logic QF_ABV)
(declare-fun u () (_ BitVec 4))
(declare-fun v () (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(declare-const a (Array (_ BitVec 1) (_ BitVec 4)))
(assert (= a (store (store ((as const (Array (_ BitVec 1) (_ BitVec 4))) v) #b0 x) #b1 y)))
(assert (= a ((as const (Array (_ BitVec 1) (_ BitVec 4))) u)))
(assert (distinct u v))
(check-sat)
