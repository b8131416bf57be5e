; expect: unsat
; A factor with many set bits (2^32 - 2^8) is blasted as the negation of
; its negation's product, so a * c and (-a) << 8 meet by propagation
; (it timed out as a chain of 23 adders).
(set-logic QF_BV)
(declare-fun a () (_ BitVec 32))
(assert (not (= (bvmul a (_ bv4294967040 32)) (bvshl (bvneg a) (_ bv8 32)))))
(check-sat)
