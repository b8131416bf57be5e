; expect: unsat
; Index arithmetic wraps: #xf + 1 is index 0.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (= i #xf))
(assert (not (= (select (store a (bvadd i #x1) #x07) #x0) #x07)))
(check-sat)
