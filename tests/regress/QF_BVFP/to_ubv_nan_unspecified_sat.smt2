; expect: sat
; fp.to_ubv of NaN is unspecified in SMT-LIB, not pinned to one value.
(set-logic QF_BVFP)
(declare-fun x () Float32)
(assert (= ((_ fp.to_ubv 8) RNE x) #x07))
(assert (fp.isNaN x))
(check-sat)
