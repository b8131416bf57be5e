; expect: error: FP<->BV combination
; options: theory.fp.mode=2
; The back ends without the FP/BV combination refuse the conversions.
(set-logic QF_BVFP)
(declare-fun bv0 () (_ BitVec 8))
(assert (= ((_ fp.to_sbv 8) RTN ((_ to_fp 3 5) RNE bv0)) #x08))
(check-sat)
