; expect: sat
; A product by a negative constant written second: a * -19 = 95 (a = -5).
(set-logic QF_BV)
(declare-fun a () (_ BitVec 16))
(assert (= (bvmul a (bvneg (_ bv19 16))) (_ bv95 16)))
(check-sat)
