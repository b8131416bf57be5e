; expect: sat
; options: model_generation=true dpll.minimize_model=true theory.arr.mode=0
; Model minimisation left the atom of the extensionality witness open. The
; witness's one bit then read back as 0, where the arrays had been told it
; is 1: their values disagreed with the bit-vector ones ("Invalid model").
(set-logic QF_ABV)
(declare-fun i0 () (_ BitVec 1))
(declare-fun i1 () (_ BitVec 1))
(declare-fun i2 () (_ BitVec 1))
(declare-fun e0 () (_ BitVec 3))
(declare-fun a0 () (Array (_ BitVec 1) (_ BitVec 3)))
(declare-fun a1 () (Array (_ BitVec 1) (_ BitVec 3)))
(declare-fun a2 () (Array (_ BitVec 1) (_ BitVec 3)))
(assert (= #b011 (select a1 #b0)))
(assert (not (or (= a2 a1) (= i0 i2))))
(check-sat)
