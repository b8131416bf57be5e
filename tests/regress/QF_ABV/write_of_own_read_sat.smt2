; expect: sat
; options: theory.arr.mode=0
; With i0 = 1, a0 = (store a1 1 (select a1 i0)) is a1, and the class of a0
; and a1 holds the write over itself and the read (select a1 1). The read
; took a value while the class was built, and the class then a constant
; array against it.
(set-logic QF_ABV)
(declare-fun i0 () (_ BitVec 1))
(declare-fun i2 () (_ BitVec 1))
(declare-fun a0 () (Array (_ BitVec 1) (_ BitVec 1)))
(declare-fun a1 () (Array (_ BitVec 1) (_ BitVec 1)))
(assert (not (= i0 i2)))
(assert (= (store a1 #b1 (select a1 i0)) a0))
(check-sat)
