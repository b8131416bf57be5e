; expect: unsat
; Only #x3c00 reads as 1.0.
(set-logic QF_BVFP)
(declare-fun v () (_ BitVec 16))
(assert (not (= v #x3c00)))
(assert (= ((_ to_fp 5 11) v) (fp #b0 #b01111 #b0000000000)))
(check-sat)
