; expect: unsat
; fp.to_ubv of fp.roundToIntegral of to_fp_unsigned of a bit-vector variable
; (this ended in SIGSEGV): 0 to 15 are exact in the format, so 16 never comes out.
(set-logic QF_BVFP)
(declare-fun bv0 () (_ BitVec 4))
(assert (= ((_ fp.to_ubv 8) RTZ (fp.roundToIntegral RNE ((_ to_fp_unsigned 4 5) RNE bv0))) #x10))
(check-sat)
