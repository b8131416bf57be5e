; expect: sat
; fp.to_ubv of -1 is out of range, so unspecified; it is no extraction of
; fp.to_sbv 9 (which would pin it to #xff), and each operator keeps its own
; choice for NaN.
(set-logic QF_BVFP)
(declare-fun x () Float32)
(declare-fun y () Float32)
(assert (fp.eq x ((_ to_fp 8 24) RNE (- 1.0))))
(assert (= ((_ fp.to_ubv 8) RNE x) #x07))
(assert (fp.isNaN y))
(assert (= ((_ fp.to_ubv 8) RNE y) #x07))
(assert (= ((_ fp.to_sbv 9) RNE y) #b000000000))
(check-sat)
