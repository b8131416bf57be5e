; expect: sat
; options: preprocessor.free_input_propagation=true
; A chain of divisions and remainders over inputs that occur once, and a
; remainder equal to all ones (only a zero divisor gives it): free-input
; propagation replaces the divisions, never a remainder, and the answer
; stays sat.
(set-logic QF_BV)
(declare-fun d0 () (_ BitVec 8))
(declare-fun d1 () (_ BitVec 8))
(declare-fun d2 () (_ BitVec 8))
(declare-fun d3 () (_ BitVec 8))
(declare-fun d4 () (_ BitVec 8))
(declare-fun d5 () (_ BitVec 8))
(declare-fun e0 () (_ BitVec 8))
(declare-fun e1 () (_ BitVec 8))
(assert (= (bvsrem (bvurem (bvudiv (bvurem (bvudiv d0 d1) d2) d3) d4) d5) #x4d))
(assert (= (bvurem e0 e1) #xff))
(check-sat)
