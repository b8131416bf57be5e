; expect: sat
; options: theory.arr.mode=0
; Three writes over two constant arrays, one equality: over a 1-bit index
; the writes cover both cells only with c apart from a and b, so a model
; needs c /= a. Counting writes took them as covering whatever the indices,
; and the model put a, b and c together.
(set-logic QF_ABV)
(declare-fun a () (_ BitVec 1))
(declare-fun b () (_ BitVec 1))
(declare-fun c () (_ BitVec 1))
(declare-fun v () (_ BitVec 4))
(assert (= (store ((as const (Array (_ BitVec 1) (_ BitVec 4))) #b1000) a #b0000)
           (store (store ((as const (Array (_ BitVec 1) (_ BitVec 4))) #b0001) c #b1000) b v)))
(check-sat)
