; expect: sat
; x + (+0) differs from x at x = -0 (the sum is +0).
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (not (= (fp.add RNE x (_ +zero 5 11)) x)))
(check-sat)
