; expect: unsat
; Reading the first of two writes at distinct indices.
(set-logic QF_AX)
(declare-sort Index 0)
(declare-sort Element 0)
(declare-fun a () (Array Index Element))
(declare-fun b () (Array Index Element))
(declare-fun i () Index)
(declare-fun j () Index)
(declare-fun e () Element)
(declare-fun d () Element)
(assert (not (= i j)))
(assert (not (= (select (store (store a i e) j d) i) e)))
(check-sat)
