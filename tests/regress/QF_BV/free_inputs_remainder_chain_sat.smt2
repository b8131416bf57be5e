; expect: sat
; options: preprocessor.free_input_propagation=true
; A chain of divisions and remainders over inputs that occur once, and a
; remainder equal to all ones (only a zero divisor gives it): with
; free-input propagation both assertions become fresh Boolean constants.
(set-logic QF_BV)
(declare-fun d0 () (_ BitVec 32))
(declare-fun d1 () (_ BitVec 32))
(declare-fun d2 () (_ BitVec 32))
(declare-fun d3 () (_ BitVec 32))
(declare-fun d4 () (_ BitVec 32))
(declare-fun d5 () (_ BitVec 32))
(declare-fun e0 () (_ BitVec 32))
(declare-fun e1 () (_ BitVec 32))
(assert (= (bvsrem (bvurem (bvudiv (bvurem (bvudiv d0 d1) d2) d3) d4) d5) #x0000004d))
(assert (= (bvurem e0 e1) #xffffffff))
(check-sat)
