; expect: unsat
; a * -(2^5 + 2^17) equals -((a << 5) + (a << 17)).
(set-logic QF_BV)
(declare-fun a () (_ BitVec 32))
(assert (not (= (bvmul a (_ bv4294836192 32)) (bvneg (bvadd (bvshl a (_ bv5 32)) (bvshl a (_ bv17 32)))))))
(check-sat)
