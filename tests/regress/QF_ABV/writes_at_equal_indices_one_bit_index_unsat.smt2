; expect: unsat
; Three writes at one index leave the other cell of a 1-bit index to the
; constants 8 and 1, which differ. Counting writes took three writes as
; covering both cells: sat.
(set-logic QF_ABV)
(declare-fun a () (_ BitVec 1))
(declare-fun b () (_ BitVec 1))
(declare-fun c () (_ BitVec 1))
(declare-fun v () (_ BitVec 4))
(assert (= (store ((as const (Array (_ BitVec 1) (_ BitVec 4))) #b1000) a #b0000)
           (store (store ((as const (Array (_ BitVec 1) (_ BitVec 4))) #b0001) c #b1000) b v)))
(assert (= a b))
(assert (= b c))
(check-sat)
