; expect: unsat
; Writing at i leaves the value at another index j.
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
(assert (not (= (select (store a i e) j) (select a j))))
(check-sat)
