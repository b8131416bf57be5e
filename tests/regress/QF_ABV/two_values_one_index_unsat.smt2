; expect: unsat
; a[i] = 1 and a[j] = 2 need i != j.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (= (select a i) #x01))
(assert (= (select a j) #x02))
(assert (= i j))
(check-sat)
