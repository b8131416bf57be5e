; expect: sat
; Equal results of writes leave the arrays free at the written index.
(set-logic QF_AX)
(declare-sort Index 0)
(declare-sort Element 0)
(declare-fun a () (Array Index Element))
(declare-fun b () (Array Index Element))
(declare-fun i () Index)
(declare-fun j () Index)
(declare-fun e () Element)
(declare-fun d () Element)
(assert (= (store a i e) (store b i e)))
(assert (not (= a b)))
(check-sat)
