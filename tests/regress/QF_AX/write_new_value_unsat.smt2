; expect: unsat
; A store that leaves the array unchanged stores the value already there.
(set-logic QF_AX)
(declare-sort Index 0)
(declare-sort Element 0)
(declare-fun a () (Array Index Element))
(declare-fun b () (Array Index Element))
(declare-fun i () Index)
(declare-fun j () Index)
(declare-fun e () Element)
(declare-fun d () Element)
(assert (= (store a i e) a))
(assert (not (= (select a i) e)))
(check-sat)
