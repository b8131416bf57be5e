; expect: sat
; A read of an ite of arrays may differ from one branch.
(set-logic QF_AX)
(declare-sort Index 0)
(declare-sort Element 0)
(declare-fun a () (Array Index Element))
(declare-fun b () (Array Index Element))
(declare-fun i () Index)
(declare-fun j () Index)
(declare-fun e () Element)
(declare-fun d () Element)
(declare-fun p () Bool)
(assert (not (= (select (ite p a b) i) (select a i))))
(check-sat)
