; expect: unsat
; Storing the value already there leaves the array unchanged (extensionality).
(set-logic QF_AX)
(declare-sort Index 0)
(declare-sort Element 0)
(declare-fun a () (Array Index Element))
(declare-fun b () (Array Index Element))
(declare-fun i () Index)
(declare-fun j () Index)
(declare-fun e () Element)
(declare-fun d () Element)
(assert (not (= (store a i (select a i)) a)))
(check-sat)
