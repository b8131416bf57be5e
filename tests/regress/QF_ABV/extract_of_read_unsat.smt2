; expect: unsat
; The low nibble of a written value reads back.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (not (= ((_ extract 3 0) (select (store a i (concat #x5 j)) i)) j)))
(check-sat)
