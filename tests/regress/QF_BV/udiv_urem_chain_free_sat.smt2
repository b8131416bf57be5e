; expect: sat
; A chain of unsigned quotients and remainders of free inputs equal to a
; constant: the dividers' multiplexers must settle by propagation for the
; search to stay short.
(set-logic QF_BV)
(declare-fun d0 () (_ BitVec 32))
(declare-fun d1 () (_ BitVec 32))
(declare-fun d2 () (_ BitVec 32))
(declare-fun d3 () (_ BitVec 32))
(declare-fun d4 () (_ BitVec 32))
(declare-fun d5 () (_ BitVec 32))
(assert (= (bvudiv (bvurem (bvudiv (bvurem (bvudiv d0 d1) d2) d3) d4) d5) (_ bv77 32)))
(assert (bvugt d5 (_ bv1 32)))
(check-sat)
