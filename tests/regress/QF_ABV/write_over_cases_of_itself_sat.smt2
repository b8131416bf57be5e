; expect: sat
; options: theory.arr.mode=0
; With i0 /= i1 the cases give (store a2 i1 e0), and writing e0 at i1 again
; leaves it: a1, the write and the cases are one class. The model took a
; constant array for that class under the write, against the cell at i1.
(set-logic QF_ABV)
(declare-fun i0 () (_ BitVec 1))
(declare-fun i1 () (_ BitVec 1))
(declare-fun e0 () (_ BitVec 1))
(declare-fun a1 () (Array (_ BitVec 1) (_ BitVec 1)))
(declare-fun a2 () (Array (_ BitVec 1) (_ BitVec 1)))
(assert (not (= i1 i0)))
(assert (= a1 (store (ite (= i0 i1) a2 (store a2 i1 e0)) i1 e0)))
(check-sat)
