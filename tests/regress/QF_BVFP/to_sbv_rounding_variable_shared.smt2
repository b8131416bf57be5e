; expect: unknown-ok
; fp.to_sbv by a rounding-mode variable rounds by the mode the float side
; sees (the bit-vector side gave the variable bits of its own: sat); 2.5
; rounds to 2 toward zero and toward negative. The variable might be the
; fifth mode, so unknown is allowed.
(set-info :status unsat)
(set-logic QF_BVFP)
(declare-fun r () RoundingMode)
(declare-fun x () Float16)
(assert (fp.eq x ((_ to_fp 5 11) RNE 2.5)))
(assert (or (= r RTZ) (= r RTN)))
(assert (= ((_ fp.to_sbv 8) r x) #x03))
(check-sat)
