; expect: unsat
; a[i] <u a[j] <u a[i] is a cycle.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (bvult (select a i) (select a j)))
(assert (bvult (select a j) (select a i)))
(check-sat)
