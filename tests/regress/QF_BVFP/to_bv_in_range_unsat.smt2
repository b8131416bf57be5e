; expect: unsat
; In range both conversions stay exact: 200.5 rounds to 200 under RNE
; (#xc8 unsigned), -8.0 is #b1000 in four signed bits, and the same float
; gives the same unspecified value twice.
(set-logic QF_BVFP)
(declare-fun x () Float32)
(declare-fun y () Float32)
(declare-fun z () Float32)
(assert (fp.eq x ((_ to_fp 8 24) RNE 200.5)))
(assert (fp.eq y ((_ to_fp 8 24) RNE (- 8.0))))
(assert (fp.isInfinite z))
(assert (or (not (= ((_ fp.to_ubv 8) RNE x) #xc8))
            (not (= ((_ fp.to_sbv 4) RTZ y) #b1000))
            (not (= ((_ fp.to_sbv 4) RTZ z) ((_ fp.to_sbv 4) RTZ z)))))
(check-sat)
