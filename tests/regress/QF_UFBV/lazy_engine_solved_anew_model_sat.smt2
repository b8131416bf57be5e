; expect: sat
; options: model_generation=true theory.bv.eager=false theory.interface_eq_policy=1 theory.bv.bit_blast_mode=2
; The complete check after theory combination solves the lazy engine again, now with the eager
; equalities' bits: b2 = 15 makes both arguments of k 15 while EUF keeps the applications apart.
(set-logic QF_UFBV)
(declare-fun b1 () (_ BitVec 4))
(declare-fun b2 () (_ BitVec 4))
(declare-fun k ((_ BitVec 4)) (_ BitVec 4))
(assert (bvult #b1101 (k (bvor b1 b2))))
(assert (bvslt #b0000 (k (concat #b11 ((_ extract 3 2) b2)))))
(check-sat)
