; expect: sat
; Two arrays may differ.
(set-logic QF_AX)
(declare-sort Index 0)
(declare-sort Element 0)
(declare-fun a () (Array Index Element))
(declare-fun b () (Array Index Element))
(declare-fun i () Index)
(declare-fun j () Index)
(declare-fun e () Element)
(declare-fun d () Element)
(assert (not (= a b)))
(assert (= (select a i) (select b i)))
(check-sat)
