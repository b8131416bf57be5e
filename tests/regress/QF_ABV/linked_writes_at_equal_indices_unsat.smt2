; expect: unsat
; a0 is const(2) and const(1) outside index i0 = i1 of a 1-bit index sort:
; the writes that link the two constant arrays are three, but at one cell.
; Counting writes took them as covering both cells: sat.
(set-logic QF_ABV)
(declare-fun i0 () (_ BitVec 1))
(declare-fun i1 () (_ BitVec 1))
(declare-fun e () (_ BitVec 2))
(declare-fun a0 () (Array (_ BitVec 1) (_ BitVec 2)))
(assert (= i0 i1))
(assert (= (store a0 i0 #b10) ((as const (Array (_ BitVec 1) (_ BitVec 2))) #b10)))
(assert (= (store a0 i1 e) (store ((as const (Array (_ BitVec 1) (_ BitVec 2))) #b01) i0 #b11)))
(check-sat)
