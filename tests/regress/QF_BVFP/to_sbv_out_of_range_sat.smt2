; expect: sat
; 8.0 is beyond four signed bits and +oo has no integer value: both unspecified.
(set-logic QF_BVFP)
(declare-fun x () Float16)
(assert (fp.eq x ((_ to_fp 5 11) RNE 8.0)))
(assert (= ((_ fp.to_sbv 4) RTZ x) #b0011))
(assert (= ((_ fp.to_sbv 4) RTZ (_ +oo 5 11)) #b0101))
(check-sat)
