; expect: sat
; options: theory.arr.mode=0 theory.interface_eq_batch_size=1
; The extensionality lemma for the two constant arrays held already and was
; dropped, but counted: the array check then skipped the pair of a0 and
; const(e0), and a0 came out const(0) although kept apart from const(e0)
; with e0 = 0 ("Invalid model").
(set-logic QF_ABV)
(declare-fun i1 () (_ BitVec 1))
(declare-fun e0 () (_ BitVec 1))
(declare-fun e1 () (_ BitVec 1))
(declare-fun e2 () (_ BitVec 1))
(declare-fun a0 () (Array (_ BitVec 1) (_ BitVec 1)))
(assert (= (store (store ((as const (Array (_ BitVec 1) (_ BitVec 1))) #b0) i1 e1) #b1 (ite (= ((as const (Array (_ BitVec 1) (_ BitVec 1))) e0) a0) e2 #b1)) ((as const (Array (_ BitVec 1) (_ BitVec 1))) e1)))
(check-sat)
