; expect: sat
; The bits #x3c00 read as Float16 are 1.0.
(set-logic QF_BVFP)
(declare-fun v () (_ BitVec 16))
(assert (= v #x3c00))
(assert (fp.eq ((_ to_fp 5 11) v) (fp #b0 #b01111 #b0000000000)))
(check-sat)
