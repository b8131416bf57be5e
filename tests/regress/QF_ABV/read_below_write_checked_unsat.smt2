; expect: unsat
; options: theory.arr.mode=1
; Both cells of a0 are 0, so the read is 0 and e2 < read fails. The new
; interface equalities of the last combination were assigned already, so the
; search answered without the array check that runs on rebuilt values: sat.
(set-logic QF_ABV)
(declare-fun i0 () (_ BitVec 1))
(declare-fun i1 () (_ BitVec 1))
(declare-fun e2 () (_ BitVec 1))
(declare-fun a0 () (Array (_ BitVec 1) (_ BitVec 1)))
(assert (bvult e2 (select (store a0 i1 #b0) (bvand i1 i0))))
(assert (= (select a0 #b0) #b0))
(assert (= (select a0 #b1) #b0))
(check-sat)
