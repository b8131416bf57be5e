; expect: sat
; A read can be signed-negative and unsigned-large.
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun b () (Array (_ BitVec 4) (_ BitVec 8)))
(declare-fun i () (_ BitVec 4))
(declare-fun j () (_ BitVec 4))
(assert (bvslt (select a i) #x00))
(assert (bvugt (select a i) #x7f))
(check-sat)
