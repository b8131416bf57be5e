; expect: unsat
; The same write on equal arrays gives equal arrays.
(set-logic QF_AX)
(declare-sort Index 0)
(declare-sort Element 0)
(declare-fun a () (Array Index Element))
(declare-fun b () (Array Index Element))
(declare-fun i () Index)
(declare-fun j () Index)
(declare-fun e () Element)
(declare-fun d () Element)
(assert (= a b))
(assert (not (= (store a i e) (store b i e))))
(check-sat)
