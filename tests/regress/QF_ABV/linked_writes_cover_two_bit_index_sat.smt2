; expect: sat
; options: theory.arr.mode=0
; Writes at 01, i1, 11 and i0 link const(e0) to const(1) over a 2-bit index
; sort. With i0 = 00 and i1 = 10, say, they cover every cell: a0 is 1 at 01
; and 10 (from const(1)) and e0 elsewhere. A model that gave the linked
; classes one constant array broke the second equality.
(set-logic QF_ABV)
(declare-fun i0 () (_ BitVec 2))
(declare-fun i1 () (_ BitVec 2))
(declare-fun e0 () (_ BitVec 1))
(declare-fun a0 () (Array (_ BitVec 2) (_ BitVec 1)))
(assert (= (store (store a0 i1 e0) #b01 e0) ((as const (Array (_ BitVec 2) (_ BitVec 1))) e0)))
(assert (= (store a0 #b11 #b1) (store (ite (= i0 i1) a0 ((as const (Array (_ BitVec 2) (_ BitVec 1))) #b1)) i0 e0)))
(check-sat)
