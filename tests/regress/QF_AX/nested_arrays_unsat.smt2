; expect: unsat
; Arrays of arrays: the inner write is read back through the outer one.
(set-logic QF_AX)
(declare-sort Index 0)
(declare-sort Element 0)
(declare-fun m () (Array Index (Array Index Element)))
(declare-fun i () Index)
(declare-fun j () Index)
(declare-fun e () Element)
(assert (not (= (select (select (store m i (store (select m i) j e)) i) j) e)))
(check-sat)
