; expect: sat
; The bit-vector variable under to_fp is told to the bit-vector side while
; the bit-blaster is inside fp.to_sbv's operand (this ended in SIGSEGV).
(set-logic QF_BVFP)
(declare-fun bv0 () (_ BitVec 8))
(assert (= ((_ fp.to_sbv 8) RTN ((_ to_fp 3 5) RNE bv0)) #x08))
(check-sat)
